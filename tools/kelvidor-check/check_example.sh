#!/usr/bin/env bash
# The example book checks clean: no finding of any kind (warnings fail too) and no
# file written. usage: check_example.sh KELVIDOR_CHECK BOOK_FOLDER VRX.CFG
set -euo pipefail
checker=$1
book=$2
config=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$book"/. "$work"/
cp "$config" "$work"/VRX.CFG
cd "$work"
before=$(find . -printf "%p %s %T@\n" | sort)
status=0
output=$("$checker" --werror -v -fno-caret BOOK.CTL 2>&1 | grep -v ': note: forward reference') || true
"$checker" --werror BOOK.CTL >/dev/null 2>&1 || status=$?
if [ -n "$output" ] || [ "$status" -ne 0 ]; then
  echo "the example book does not check clean (exit status $status):"
  echo "$output"
  exit 1
fi
if [ "$(find . -printf "%p %s %T@\n" | sort)" != "$before" ]; then
  echo "kelvidor-check wrote into the book's folder"
  exit 1
fi
echo "the example book checks clean"
