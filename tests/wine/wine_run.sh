#!/bin/sh
# Usage: wine_run.sh <wine-run> <scratch directory>
#
# wine-run against a wine of the test's own, which records its prefix and
# arguments: its usage on a missing argument, a prefix that is a file
# refused, bad settings refused, and a missing prefix made once through
# wine-prefix, by four starts at once, one of which says so, each of which
# then runs its program; a half-made prefix made again; a prefix reached
# through a link run in its one spelling; a directory wine-prefix did not
# make used as it is; and the environment that wine is given: of the
# caller's locale nothing but wine's own LC_CTYPE unless SK_WINE_KEEP_LOCALE=1
# asks for it, the caller's DLL overrides after ours.
set -u
wine_run=$1
scratch=$2
# shellcheck source=tests/wine/fake_wine.sh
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
[ "$1" = reg ] && exit 0
[ -f "$WINEPREFIX/.stagekit-prefix-made" ] || [ -f "$WINEPREFIX/foreign" ] || echo "ran in an unmade prefix" >&2
if [ "$1" = env.exe ]; then
  echo "WINEPREFIX=$WINEPREFIX"
  env | grep -e '^LC_' -e '^LANG=' -e '^WINEDLLOVERRIDES=' | sort
  exit 0
fi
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
SK_WINE_KEEP_LOCALE=yes
export SK_WINE_KEEP_LOCALE
check "a locale choice that is neither 0 nor 1" 2 "wine-run: SK_WINE_KEEP_LOCALE='yes' is neither 0 nor 1" \
  "$scratch/prefix" prog.exe
unset SK_WINE_KEEP_LOCALE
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

# A prefix whose boot was cut short (its log, no mark) is made again
# first, and says so.
rm "$prefix/.stagekit-prefix-made"
"$wine_run" "$prefix" prog.exe half >"$scratch/out" 2>"$scratch/err"
[ "$(cat "$scratch/out")" = "ran prog.exe half" ] || fail "a half-made prefix: [$(cat "$scratch/out")]"
[ "$(cat "$scratch/err")" = "creating the wine prefix $prefix" ] || fail "a half-made prefix: [$(cat "$scratch/err")]"
[ "$(wc -l <"$scratch/tree ü/boots")" -eq 2 ] || fail "a half-made prefix was not made again"

# run_env NOTE EXPECTED PREFIX [VAR=VALUE...]: the environment that wine
# gets in a start of env.exe in PREFIX, with the variables given.
run_env() {
  note=$1 want=$2 in=$3
  shift 3
  env "$@" "$wine_run" "$in" env.exe >"$scratch/out" 2>"$scratch/err"
  [ "$(cat "$scratch/out")" = "$want" ] || fail "$note: wine got
$(cat "$scratch/out")
not
$want"
  [ ! -s "$scratch/err" ] || fail "$note: said [$(cat "$scratch/err")]"
}
ours="mscoree,mshtml=;winemenubuilder.exe=d"
run_env "the caller's locale" "WINEPREFIX=$prefix
LC_CTYPE=C.UTF-8
WINEDLLOVERRIDES=$ours" "$prefix" -u WINEDLLOVERRIDES LANG=C.UTF-8 LC_ALL=C.UTF-8 LC_MESSAGES=C LC_TERMINAL=x
run_env "the caller's locale kept" "WINEPREFIX=$prefix
LANG=C.UTF-8
LC_MESSAGES=C.UTF-8
WINEDLLOVERRIDES=$ours" "$prefix" -u LC_ALL -u WINEDLLOVERRIDES SK_WINE_KEEP_LOCALE=1 LANG=C.UTF-8 LC_MESSAGES=C.UTF-8
run_env "a locale kept that is not UTF-8" "WINEPREFIX=$prefix
LANG=C
LC_ALL=C.UTF-8
WINEDLLOVERRIDES=$ours" "$prefix" -u LC_ALL -u WINEDLLOVERRIDES SK_WINE_KEEP_LOCALE=1 LANG=C
run_env "the caller's DLL overrides" "WINEPREFIX=$prefix
LC_CTYPE=C.UTF-8
WINEDLLOVERRIDES=$ours;mshtml=b;d3d9=n" "$prefix" WINEDLLOVERRIDES='mshtml=b;d3d9=n'
# Through a link, and by a path with . and .., the prefix is one.
ln -s "tree ü" "$scratch/link"
run_env "a prefix through a link" "WINEPREFIX=$prefix
LC_CTYPE=C.UTF-8
WINEDLLOVERRIDES=$ours" "$scratch/link/./../link/wineprefix" -u WINEDLLOVERRIDES
[ "$(wc -l <"$scratch/tree ü/boots")" -eq 2 ] || fail "a prefix through a link was made again"
# A prefix that wine-prefix did not make is used as it is (only warmed).
mkdir "$scratch/foreign"
: >"$scratch/foreign/foreign"
run_env "a prefix of wine's own" "WINEPREFIX=$scratch/foreign
LC_CTYPE=C.UTF-8
WINEDLLOVERRIDES=$ours" "$scratch/foreign" -u WINEDLLOVERRIDES
if [ -e "$scratch/foreign/.stagekit-boot.log" ] || [ -e "$scratch/foreign/.stagekit-prefix-made" ]; then
  fail "a prefix of wine's own was made again: $(ls -A "$scratch/foreign")"
fi
exit $status
