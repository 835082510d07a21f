#!/usr/bin/env bash
# Runs Neovim's own LSP client on kelvidor-lsp (nvim_test.lua) in a copy of the example
# book with a planted undefined reference. Exits 77 (skipped) where nvim is missing.
# usage: nvim_test.sh KELVIDOR_LSP BOOK_FOLDER VRX.CFG
set -euo pipefail
if ! command -v nvim >/dev/null; then
  echo "SKIPPED: nvim is not installed (script/bootstrap installs the neovim package)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
server=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$2"/. "$work"/
cp "$3" "$work"/VRX.CFG
printf 'See ..?nowhere for more.\n' >> "$work"/CH1.DOC
cd "$work"
export KELVIDOR_LSP=$server KELVIDOR_BOOK=$work HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work
timeout 60 nvim --headless --clean -n -c "luafile $here/nvim_test.lua" </dev/null
