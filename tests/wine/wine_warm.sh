#!/bin/sh
# Usage: wine_warm.sh <wine-run> <prefix> <program.exe> <scratch directory>
#
# wine-run's warm server, in the tree's own prefix (its server is stopped
# here, so the test runs alone): started by the first start when none runs,
# and when a user's `wineserver -p` runs instead, no wine process that
# outlives the start may hold one of the caller's descriptors, standard
# streams or others; a runner that waits for the end of a test's output
# would wait for the server's. The program must print "end" last.
set -u
wine_run=$1
prefix=$2
program=$3
scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
status=0
fail() { echo "wine_warm.sh: $*" >&2; status=1; }

# held FILE: the processes that hold FILE open, one "PID NAME" a line.
held() {
  find /proc/[0-9]*/fd -maxdepth 1 -lname "$1" 2>/dev/null | while read -r fd; do
    pid=${fd#/proc/}
    pid=${pid%%/*}
    echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done | sort -u
}

# server_runs: 0 when a wineserver of the prefix runs (its directory is
# wine's server-DEV-INODE of the prefix).
server_runs() {
  # shellcheck disable=SC2046 # the two numbers
  set -- $(stat -L -c '%d %i' "$prefix")
  dir=$(printf 'server-%x-%x' "$1" "$2")
  for p in /proc/[0-9]*; do
    case $(cat "$p/comm" 2>/dev/null) in wineserver*) ;; *) continue ;; esac
    case $(readlink "$p/cwd" 2>/dev/null) in */"$dir") return 0 ;; esac
  done
  return 1
}

# stop_server: ends the prefix's server, and waits until it is gone: the
# wait of `wineserver -w` may end before.
stop_server() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix wineserver -w 2>/dev/null
  n=0
  while server_runs && [ $n -lt 100 ]; do
    sleep 0.1
    n=$((n + 1))
  done
}

# start CASE: one start with its streams and a fourth descriptor on files
# of the scratch directory; none may be held once it has ended.
start() {
  out=$scratch/$1.out err=$scratch/$1.err extra=$scratch/$1.extra
  : >"$extra"
  "$wine_run" "$prefix" "$program" a </dev/null >"$out" 2>"$err" 5>>"$extra"
  rc=$?
  [ $rc -eq 0 ] || fail "$1: status $rc; standard error: $(cat "$err")"
  [ "$(tail -n 1 "$out" | tr -d '\r')" = end ] || fail "$1: the program's output is not all there: $(cat "$out")"
  for f in "$out" "$err" "$extra"; do
    h=$(held "$f")
    [ -z "$h" ] || fail "$1: $(basename "$f") is still held by: $(echo "$h" | tr '\n' ' ')"
  done
}

trap stop_server EXIT
# No server: the first start makes one, which stays for the next.
stop_server
start cold
server_runs || fail "cold: no wineserver of the prefix after the start"
start warm

# A server the user started, with its services not yet booted.
stop_server
WINEPREFIX=$prefix WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1 || fail "wineserver -p failed"
start user
start user_again
exit $status
