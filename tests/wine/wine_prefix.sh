#!/bin/sh
# Usage: wine_prefix.sh <wine-prefix> <scratch directory>
#
# wine-prefix against a wine of the test's own, which fails or succeeds as
# told: a failed boot must fail with wine's own last line and be made again
# next time, never taken as made, even where it left wine's files behind; a
# made prefix is not made twice, and one made by an earlier wine-prefix (an
# empty mark) is given the settings without a boot; a directory it did not
# make is refused and kept; no argument gets the usage.
set -u
wine_prefix=$1
scratch=$2
# shellcheck source=tests/wine/fake_wine.sh
. "$(dirname "$0")/fake_wine.sh"
# The fake wine writes wine's files like a boot cut short, then fails or
# succeeds as FAKE_WINE says, counting its boots; it records the settings
# given with reg.
fake_wine wine_prefix.sh <<'FAKE'
#!/bin/sh
if [ "$1" = reg ]; then
  printf '%s\n' "$*" >>"$WINEPREFIX/../settings"
  exit 0
fi
echo boot >>"$WINEPREFIX/../boots"
: >"$WINEPREFIX/system.reg"
if [ "$FAKE_WINE" = fail ]; then
  echo "wine: could not load kernel32.dll, status c0000135" >&2
  exit 53
fi
exit 0
FAKE
prefix="$scratch/tree ü/wineprefix"
mkdir -p "$scratch/tree ü"

FAKE_WINE=fail "$wine_prefix" "$prefix" >"$scratch/out" 2>"$scratch/err"
rc=$?
[ $rc -ne 0 ] || fail "a failed boot ended with status 0"
grep -q 'status c0000135' "$scratch/err" || fail "wine's own line is not shown: $(cat "$scratch/err")"
grep -q "could not make the wine prefix $prefix" "$scratch/err" || fail "the prefix is not named: $(cat "$scratch/err")"

FAKE_WINE=ok "$wine_prefix" "$prefix" >"$scratch/out" 2>"$scratch/err" || fail "the second boot failed: $(cat "$scratch/err")"
FAKE_WINE=ok "$wine_prefix" "$prefix" >"$scratch/out" 2>"$scratch/err" || fail "a made prefix failed: $(cat "$scratch/err")"
boots=$(wc -l <"$scratch/tree ü/boots")
[ "$boots" -eq 2 ] || fail "$boots boots, not 2: a half-made prefix was taken as made, or a made one made again"
setting='reg add HKCU\Environment /v LC_CTYPE /d C /f'
[ "$(tail -n 1 "$scratch/tree ü/settings")" = "$setting" ] ||
  fail "the settings given are [$(cat "$scratch/tree ü/settings")], not [$setting]"
made_as=$(cat "$prefix/.stagekit-prefix-made")
[ -n "$made_as" ] || fail "the mark does not say what the prefix was made with"

# A prefix made by an earlier wine-prefix: given the settings, not booted.
: >"$prefix/.stagekit-prefix-made"
rm "$scratch/tree ü/settings"
FAKE_WINE=ok "$wine_prefix" "$prefix" >"$scratch/out" 2>"$scratch/err" || fail "a dated prefix failed: $(cat "$scratch/err")"
if [ -s "$scratch/out" ] || [ -s "$scratch/err" ]; then
  fail "a dated prefix said [$(cat "$scratch/out" "$scratch/err")]"
fi
[ "$(wc -l <"$scratch/tree ü/boots")" -eq 2 ] || fail "a dated prefix was booted again"
[ "$(cat "$scratch/tree ü/settings" 2>/dev/null)" = "$setting" ] || fail "a dated prefix was not given the settings"
[ "$(cat "$prefix/.stagekit-prefix-made")" = "$made_as" ] || fail "a dated prefix's mark was not brought up to date"

foreign=$scratch/foreign
mkdir -p "$foreign" && echo mine >"$foreign/file"
if FAKE_WINE=ok "$wine_prefix" "$foreign" >"$scratch/out" 2>"$scratch/err"; then
  fail "a directory it did not make was taken"
fi
[ "$(cat "$foreign/file" 2>/dev/null)" = mine ] || fail "a directory it did not make was changed"
grep -q "$foreign is there already" "$scratch/err" || fail "the refusal does not name the directory: $(cat "$scratch/err")"

"$wine_prefix" >"$scratch/out" 2>"$scratch/err" && fail "no argument was taken"
[ "$(cat "$scratch/err")" = "usage: wine-prefix PREFIX" ] || fail "no argument: [$(cat "$scratch/err")]"
exit $status
