#!/bin/sh
# A strip tool for an install that must be killed half way: it strips as
# the toolchain's strip does (STRIP), but at its SK_KILL_AT-th call (counted
# in the file SK_KILL_COUNT) it kills the install that started it instead,
# between the copy of a DLL and its rename.
# usage: STRIP=<strip> SK_KILL_AT=<n> SK_KILL_COUNT=<file> kill_strip.sh FILE
set -eu
count=0
if [ -f "$SK_KILL_COUNT" ]; then
  count=$(cat "$SK_KILL_COUNT")
fi
count=$((count + 1))
echo "$count" > "$SK_KILL_COUNT"
if [ "$count" -eq "$SK_KILL_AT" ]; then
  kill -KILL "$PPID"
  exit 1
fi
exec "$STRIP" "$@"
