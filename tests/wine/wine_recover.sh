#!/bin/sh
# Usage: wine_recover.sh <wine-run> <scratch directory>
#
# wine-run over a prefix of real wine's, made here, against the ways a
# prefix goes wrong for it:
# - its first boot killed after about a second (Ctrl+C in a first
#   configure, a cancelled CI job): the next start makes it again and runs
#   its program, within its time limit, saying only that it makes it;
# - the mark of the warm server, written after the fresh server's start
#   and then kept: the next start does not boot again (the mark is the
#   same file);
# - the prefix through a link: the same prefix, the same warm server;
# - six starts at once from no server, as two trees' ctest -j make them:
#   each runs its program, and one server serves them all;
# - the prefix read-only: the program runs, and nothing else is said;
# - then, the server ended, no wine process of the prefix is left.
# As root it runs as nobody, on copies in a directory of its own (wine
# takes only a prefix of the user's own, and root may write anything).
set -u
wine_run=$1
scratch=$2

if [ "$(id -u)" -eq 0 ] && [ -z "${SK_WINE_RECOVER_AS_USER:-}" ]; then
  rm -rf "$scratch"
  mkdir -p "$scratch"
  work=$(mktemp -d "${TMPDIR:-/tmp}/sk-wine-recover.XXXXXX") || exit 1
  here=$(dirname "$wine_run")
  if ! { cp "$0" "$work/wine_recover.sh" && cp "$wine_run" "$here/wine-prefix" "$here/wine-env.sh" "$work/" &&
         chown -R nobody "$work" && chmod 755 "$work"; }; then
    rm -rf "$work"
    exit 1
  fi
  # runuser lives in sbin, which an ordinary PATH lacks; wine would say
  # that it cannot enter a current directory that nobody may not.
  (cd "$work" && SK_WINE_RECOVER_AS_USER=1 PATH=$PATH:/usr/sbin:/sbin runuser -u nobody -- \
    /bin/sh "$work/wine_recover.sh" "$work/wine-run" "$work/scratch")
  status=$?
  rm -rf "$work"
  exit $status
fi

status=0
fail() { echo "wine_recover.sh: $*" >&2; status=1; }
prefix=$scratch/prefix
mark=$prefix/.stagekit-server
rm -rf "$scratch"
mkdir -p "$scratch/home"
HOME=$scratch/home
export HOME
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DESKTOP_DIR
# The warm server ends two seconds after the last program, for the end.
SK_WINE_LINGER=2
export SK_WINE_LINGER
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT

# start NOTE PREFIX: one start of cmd /c echo ok, which must print ok and
# end with 0 within 120 s, saying on standard error what err.expected holds.
start() {
  timeout -k 5 120 "$wine_run" "$2" cmd /c echo ok </dev/null >"$scratch/out" 2>"$scratch/err"
  rc=$?
  case $rc in
    0) ;;
    124 | 137) fail "$1: no end within 120 s" ;;
    *) fail "$1: status $rc" ;;
  esac
  [ "$(tr -d '\r' <"$scratch/out")" = ok ] || fail "$1: printed [$(cat "$scratch/out")]"
  [ "$(cat "$scratch/err")" = "$(cat "$scratch/err.expected")" ] ||
    fail "$1: said [$(cat "$scratch/err")], not [$(cat "$scratch/err.expected")]"
}
# mark_file: the mark's inode and contents; a start that boots writes a new file.
mark_file() {
  echo "$(stat -c %i "$mark" 2>/dev/null) $(cat "$mark" 2>/dev/null)"
}

"$(dirname "$wine_run")/wine-prefix" "$prefix" >"$scratch/boot.out" 2>&1 &
sleep 1
kill -KILL $!
wait
if [ ! -f "$prefix/.stagekit-boot.log" ] || [ -f "$prefix/.stagekit-prefix-made" ]; then
  fail "the boot killed after a second left no half-made prefix: $(ls -A "$prefix" 2>&1)"
fi
echo "creating the wine prefix $prefix" >"$scratch/err.expected"
start "after a killed boot" "$prefix"
[ -f "$prefix/.stagekit-prefix-made" ] || fail "the prefix was not made again"

: >"$scratch/err.expected"
read -r pid _ <"$mark" 2>/dev/null || pid=none
case $(cat "/proc/$pid/comm" 2>/dev/null) in
  wineserver*) ;;
  *) fail "the warm mark names no running wineserver after a fresh server's start: [$(cat "$mark" 2>&1)]" ;;
esac
before=$(mark_file)
start "the next start" "$prefix"
[ "$(mark_file)" = "$before" ] || fail "the next start booted again: the mark was [$before], now [$(mark_file)]"

ln -s prefix "$scratch/link"
start "through a link" "$scratch/link"
[ "$(mark_file)" = "$before" ] || fail "the prefix through a link was booted again: [$before], now [$(mark_file)]"

# servers: how many wineservers of the prefix run (their directory is
# wine's server-DEV-INODE of the prefix).
servers() {
  # shellcheck disable=SC2046 # the two numbers
  set -- $(stat -L -c '%d %i' "$prefix")
  dir=$(printf 'server-%x-%x' "$1" "$2")
  for p in /proc/[0-9]*; do
    case $(cat "$p/comm" 2>/dev/null) in wineserver*) ;; *) continue ;; esac
    case $(readlink "$p/cwd" 2>/dev/null) in */"$dir") echo "${p#/proc/}" ;; esac
  done | wc -l
}
# stop_server: ends the prefix's server, and waits until it is gone: the
# wait of `wineserver -w` may end before.
stop_server() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix wineserver -w 2>/dev/null
  n=0
  while [ "$(servers)" -gt 0 ] && [ $n -lt 100 ]; do
    sleep 0.1
    n=$((n + 1))
  done
}

stop_server
for i in 1 2 3 4 5 6; do
  timeout -k 5 120 "$wine_run" "$prefix" cmd /c echo ok </dev/null >"$scratch/out$i" 2>"$scratch/err$i" &
done
wait
for i in 1 2 3 4 5 6; do
  if [ "$(tr -d '\r' <"$scratch/out$i")" != ok ] || [ -s "$scratch/err$i" ]; then
    fail "start $i of six at once: printed [$(cat "$scratch/out$i")], said [$(cat "$scratch/err$i")]"
  fi
done
[ "$(servers)" -eq 1 ] || fail "$(servers) wineservers of the prefix after six starts at once, not 1"

stop_server
chmod -R a-w "$prefix"
start "read-only" "$prefix"
start "read-only, again" "$prefix"
chmod -R u+w "$prefix"

# left: the processes whose environment names the prefix, one "PID NAME" a line.
left() {
  grep -l -z -x -F "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null | while read -r f; do
    p=${f#/proc/}
    p=${p%/environ}
    echo "$p $(cat "/proc/$p/comm" 2>/dev/null)"
  done
}
# The server ends two seconds after the last program, its services with
# it; the wait of `wineserver -w` may end before.
WINEPREFIX=$prefix wineserver -w
n=0
while [ -n "$(left)" ] && [ $n -lt 100 ]; do
  sleep 0.2
  n=$((n + 1))
done
left=$(left)
[ -z "$left" ] || fail "wine processes of the prefix are left after its server ended: $(echo "$left" | tr '\n' ' ')"
exit $status
