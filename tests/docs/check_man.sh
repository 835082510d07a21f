#!/usr/bin/env bash
# Renders every manual page in the folder with groff, all warnings on, and fails on
# any warning or error. usage: check_man.sh MAN_FOLDER
set -uo pipefail
folder=$1
shopt -s nullglob
pages=("$folder"/*.[1-9])
if [ ${#pages[@]} -eq 0 ]; then
  echo "no manual pages in $folder"
  exit 1
fi
failures=0
for page in "${pages[@]}"; do
  messages=$(groff -man -ww -rCHECKSTYLE=10 -z -Tutf8 "$page" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ -n "$messages" ]; then
    echo "$page (groff exit status $status):"
    echo "$messages"
    failures=$((failures + 1))
  fi
done
echo "${#pages[@]} manual pages, $failures with warnings"
[ "$failures" -eq 0 ]
