#!/bin/sh
# Usage: wine_run.sh <wine-run> <scratch directory>
#
# wine-run against a wine of the test's own, which records its prefix and
# arguments: its usage on a missing argument, a prefix that is a file
# refused, and a missing prefix made once through wine-prefix, by four
# starts at once, one of which says so, each of which then runs its program.
set -u
wine_run=$1
scratch=$2
# shellcheck source=tests/launch/fake_wine.sh
. "$(dirname "$0")/fake_wine.sh"
# The fake wine: a boot (wineboot) counts itself and lasts a while, so that
# the other starts come while it runs; a program records itself.
fake_wine wine_run.sh <<'FAKE'
#!/bin/sh
if [ "$1" = wineboot ]; then
  echo boot >>"$WINEPREFIX/../boots"
  sleep 1
  : >"$WINEPREFIX/system.reg"
  exit 0
fi
[ -f "$WINEPREFIX/.stagekit-prefix-made" ] || echo "ran in an unmade prefix" >&2
echo "ran $*"
FAKE
usage="usage: wine-run PREFIX PROGRAM [ARG...]   (PREFIX: the wine prefix, made when missing)"

# check NOTE STATUS ERROR ARG...: wine-run ARG... ends with STATUS, writes
# exactly ERROR on standard error and nothing on standard output.
check() {
  note=$1 want_status=$2 want_err=$3
  shift 3
  "$wine_run" "$@" >"$scratch/out" 2>"$scratch/err"
  rc=$?
  [ $rc -eq "$want_status" ] || fail "$note: status $rc, not $want_status"
  [ "$(cat "$scratch/err")" = "$want_err" ] || fail "$note: standard error [$(cat "$scratch/err")], not [$want_err]"
  [ ! -s "$scratch/out" ] || fail "$note: wrote [$(cat "$scratch/out")] on standard output"
}
touch "$scratch/hello.exe"
check "no arguments" 2 "$usage"
check "no program" 2 "$usage" "$scratch/prefix"
check "the prefix forgotten" 2 "wine-run: $scratch/hello.exe is no directory: the wine prefix comes first
$usage" "$scratch/hello.exe" a
SK_WINE_LINGER=soon
export SK_WINE_LINGER
check "a linger that is no number" 2 "wine-run: SK_WINE_LINGER='soon' is no number of seconds" \
  "$scratch/prefix" prog.exe
unset SK_WINE_LINGER
[ ! -e "$scratch/prefix" ] || fail "a refused call made a prefix"

prefix="$scratch/tree ü/wineprefix"
for i in 1 2 3 4; do
  "$wine_run" "$prefix" prog.exe "$i" >"$scratch/out$i" 2>"$scratch/err$i" &
done
wait
boots=$(wc -l <"$scratch/tree ü/boots" 2>/dev/null || echo 0)
[ "$boots" -eq 1 ] || fail "$boots boots for four starts at once, not 1"
[ -f "$prefix/.stagekit-prefix-made" ] || fail "the prefix was not made by wine-prefix"
# The start that makes the prefix says so, on standard error; the others
# say nothing.
told=0
for i in 1 2 3 4; do
  [ "$(cat "$scratch/out$i")" = "ran prog.exe $i" ] || fail "start $i printed [$(cat "$scratch/out$i")]"
  err=$(cat "$scratch/err$i")
  case $err in
    "") ;;
    "creating the wine prefix $prefix") told=$((told + 1)) ;;
    *) fail "start $i said [$err]" ;;
  esac
done
[ $told -eq 1 ] || fail "$told starts said that they made the prefix, not 1"
"$wine_run" "$prefix" prog.exe again >"$scratch/out" 2>&1
[ "$(cat "$scratch/out")" = "ran prog.exe again" ] || fail "a made prefix: [$(cat "$scratch/out")]"
boots=$(wc -l <"$scratch/tree ü/boots")
[ "$boots" -eq 1 ] || fail "a made prefix was made again"
exit $status
