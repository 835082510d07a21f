#!/usr/bin/env bash
# Runs Neovim's own LSP client on kelvidor-lsp, set up as docs/editors.md says, in a copy
# of the example book with a planted undefined reference (nvim_test.lua checks what
# Neovim shows). Exits 77 (skipped) where nvim is missing.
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
# The init file is the Neovim set-up of docs/editors.md, with the server built here.
python3 - "$here/../../docs/editors.md" "$server" > "$work/init.lua" <<'PYTHON'
import re, sys
guide = open(sys.argv[1]).read()
setup = re.search(r"## Neovim \(tested\).*?```lua\n(.*?)```", guide, re.S).group(1)
assert 'cmd = { "kelvidor-lsp" }' in setup
print(setup.replace('cmd = { "kelvidor-lsp" }', 'cmd = { "%s" }' % sys.argv[2]))
PYTHON
cd "$work"
export KELVIDOR_BOOK=$work HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work
timeout 60 nvim --headless --clean -n -u "$work/init.lua" -c "luafile $here/nvim_test.lua" </dev/null
