#!/bin/sh
# Usage: shellcheck.sh <shellcheck> <codes to exclude> <script file>...
#
# Lints filled companion scripts as POSIX sh. The excluded codes are those
# that constructs every script must contain raise. Three more codes have
# required findings too, but also catch real slips (a misspelt variable, a
# forgotten quote), so they are checked in a second pass whose findings must
# be exactly the expected ones.
set -u
shellcheck=$1
excluded=$2
shift 2
# The linter prints a script's lines back, and in a locale of another
# character set it stops at the first byte beyond ASCII; C.UTF-8 is on
# every Debian system.
case $(locale charmap 2>/dev/null) in
  UTF-8) ;;
  *) LC_ALL=C.UTF-8; export LC_ALL ;;
esac

# The build tool reads these after an install-mode read, or sets them.
expected_2034="NULLCMD generated_by_stagekit_version notinst_deplibs relink_command sed_quote_subst"
expected_2154="stagekit_execute_magic stagekit_install_magic"
# The counter of the debug trace is unquoted in the required form.
# shellcheck disable=SC2016 # the text of a line, not an expansion
expected_2086='sk_dump_args_N=$(expr $sk_dump_args_N + 1)'

status=0
for file in "$@"; do
  if ! "$shellcheck" --norc -s sh -e "$excluded,SC2034,SC2154,SC2086" "$file"; then
    status=1
  fi

  findings=$("$shellcheck" --norc -s sh -i SC2034,SC2154,SC2086 -f gcc "$file")
  got_2034=$(printf '%s\n' "$findings" | sed -n 's/.*: \([A-Za-z_0-9]*\) appears unused.*\[SC2034\]$/\1/p' | sort | tr '\n' ' ')
  got_2154=$(printf '%s\n' "$findings" | sed -n 's/.*: \([A-Za-z_0-9]*\) is referenced but not assigned.*\[SC2154\]$/\1/p' | sort | tr '\n' ' ')
  got_2086=$(printf '%s\n' "$findings" | sed -n 's/^[^:]*:\([0-9]*\):.*\[SC2086\]$/\1/p' | while read -r line; do
    sed -n "${line}s/^ *//p" "$file"
  done)
  others=$(printf '%s\n' "$findings" | grep -v -e '\[SC2034\]$' -e '\[SC2154\]$' -e '\[SC2086\]$' | grep -v '^$')
  if [ "$got_2034" != "$expected_2034 " ] || [ "$got_2154" != "$expected_2154 " ] ||
     [ "$got_2086" != "$expected_2086" ] || [ -n "$others" ]; then
    {
      echo "$file: SC2034/SC2154/SC2086 findings differ from the required ones"
      echo "  SC2034 expected: $expected_2034"
      echo "  SC2034 found:    $got_2034"
      echo "  SC2154 expected: $expected_2154"
      echo "  SC2154 found:    $got_2154"
      echo "  SC2086 expected on: $expected_2086"
      echo "  SC2086 found on:    $(printf '%s' "$got_2086" | tr '\n' '|')"
      echo "all findings:"
      printf '%s\n' "$findings"
    } >&2
    status=1
  fi
done
exit $status
