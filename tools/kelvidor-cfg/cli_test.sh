#!/usr/bin/env bash
# Runs kelvidor-cfg as a user would: exit codes, files written and left alone, and the
# exact messages of check. Usage: cli_test.sh KELVIDOR-CFG SOURCE-DIR
set -uo pipefail
tool=$(realpath "$1")
source=$(realpath "$2")
settings=$source/tests/e2e/settings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect STATUS COMMAND...: runs the command, keeping its output in out and err.
expect() {
  local want=$1
  shift
  "$@" >out 2>err
  local got=$?
  if [ "$got" -ne "$want" ]; then fail "$* exited $got, not $want: $(cat out err)"; fi
}

same_bytes() {  # same_bytes FILE TEXT
  if [ "$(od -An -c "$1")" != "$(printf '%b' "$2" | od -An -c)" ]; then
    fail "$1 holds $(od -An -c "$1"), not $(printf '%b' "$2" | od -An -c)"
  fi
}

# Usage errors exit 2; help and version exit 0, for the tool and each subcommand.
expect 2 "$tool"
expect 2 "$tool" frobnicate
expect 2 "$tool" compile "$settings/basic.toml"
expect 2 "$tool" dump
expect 0 "$tool" --help
grep -q "Exit status: 0 ok, 1 bad input, 2 usage error." out || fail "help names the exit codes"
for sub in init compile dump check; do
  expect 0 "$tool" "$sub" --help
  expect 0 "$tool" "$sub" --version
  same_bytes out "kelvidor-cfg 1.0.0\n"
done

# init writes the defaults once and does not overwrite without --force.
expect 0 "$tool" init settings.toml
expect 0 "$tool" init
cmp -s out settings.toml || fail "init to standard output differs from init FILE"
echo keep >mine.toml
expect 1 "$tool" init mine.toml
same_bytes mine.toml "keep\n"
expect 0 "$tool" init --force mine.toml
cmp -s mine.toml settings.toml || fail "init --force did not replace the file"

# compile, dump, compile gives the same 1136 bytes.
expect 0 "$tool" compile settings.toml -o A.CFG
[ "$(stat -c %s A.CFG)" -eq 1136 ] || fail "A.CFG is not 1136 bytes"
expect 0 "$tool" dump A.CFG
mv out dumped.toml
expect 0 "$tool" compile dumped.toml -o B.CFG
cmp -s A.CFG B.CFG || fail "dump does not compile back to the same bytes"

# Bad settings: exit 1, the error on standard error, and no file written or changed.
printf '[markers]\nlead_in_1 = ""\n' >bad.toml
expect 1 "$tool" compile bad.toml -o BAD.CFG
[ -e BAD.CFG ] && fail "a failed compile wrote BAD.CFG"
same_bytes err "bad.toml:2:13: error: markers.lead_in_1 is required: every marker begins with it\n"
cp A.CFG KEEP.CFG
expect 1 "$tool" compile bad.toml -o KEEP.CFG
cmp -s A.CFG KEEP.CFG || fail "a failed compile changed an existing file"
expect 1 "$tool" compile missing.toml -o BAD.CFG

# check and dump print what kelvidor prints about the same file.
expect 0 "$tool" check A.CFG
same_bytes out "A.CFG: usable configuration data\n"
expect 1 "$tool" check NONE.CFG
same_bytes out "\nUnable to open configuration file NONE.CFG\n"
head -c 1135 A.CFG >SHORT.CFG
expect 1 "$tool" check SHORT.CFG
same_bytes out "\nUnable to read configuration data from file SHORT.CFG\n"
expect 1 "$tool" dump SHORT.CFG
same_bytes out "\nUnable to read configuration data from file SHORT.CFG\n"
cp A.CFG SIGN.CFG
printf 'X' | dd of=SIGN.CFG bs=1 seek=1131 conv=notrunc status=none
expect 1 "$tool" check SIGN.CFG
same_bytes out "File SIGN.CFG does not contain a usable copy of configuration data\n"
cp A.CFG CODE.CFG
printf 'Q' | dd of=CODE.CFG bs=1 seek=$((476 + 10)) conv=notrunc status=none
expect 1 "$tool" check CODE.CFG
same_bytes out "Invalid attribute code Q\n"
expect 0 "$tool" dump CODE.CFG  # still readable, so it can be mended
grep -q '^heading_attributes = \["Q", ' out || fail "dump shows the bad code"

# The complete example in the documentation is the example book's settings.
sed -n '/^```toml$/,/^```$/p' "$source/docs/configuration.md" | sed '1d;$d' >doc.toml
expect 0 "$tool" compile doc.toml -o DOC.CFG
expect 0 "$tool" compile "$source/examples/VRX.toml" -o EXAMPLE.CFG
cmp -s DOC.CFG EXAMPLE.CFG || fail "docs/configuration.md shows other settings than examples/VRX.toml"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all kelvidor-cfg command-line checks passed"
