#!/bin/sh
# bench/load.sh [-n STARTS] [-j PARALLEL] [-b BURNERS] [-d] [TREE]
#
# How often a launcher fails to start its program on a busy machine. The
# driver (bench/load_win32.cpp, under wine) starts the four launchers of
# TREE/demo/bin in turn, PARALLEL at a time (default 32), STARTS starts in
# all (default 10000), while BURNERS CPU burners (default: one a CPU) keep
# every CPU busy; the burners are stopped at the end. Every start must end
# with status 0 and nothing on standard error; the failures are counted by
# kind and given per 10,000 starts. TREE defaults to build/windows; a
# relative one is taken from the current directory. -d: the launchers run
# with --sk-debug, their trace on standard error is no failure, and the
# starts whose trace says that the launcher tried its start again are
# counted.
#
# Every wine start goes through cmake/wine-run, in the tree's wine prefix,
# with that prefix's wineserver kept warm; a server that this run starts
# is stopped at the end, one that was running is left alone.
#
# Status 0 when no start failed, 1 when some did, 2 when the run could not
# be made. Not part of test.sh: it takes minutes.
set -u
caller=$PWD
cd "$(dirname "$0")/.." || exit 2
root=$PWD

starts=10000
parallel=32
burners=$(nproc)
traced=no
while getopts n:j:b:d opt; do
  case $opt in
    n) starts=$OPTARG ;;
    j) parallel=$OPTARG ;;
    b) burners=$OPTARG ;;
    d) traced=yes ;;
    *) echo "usage: bench/load.sh [-n STARTS] [-j PARALLEL] [-b BURNERS] [-d] [TREE]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
tree=${1:-$root/build/windows}
case $tree in
  /*) ;;
  *) tree=$caller/$tree ;;
esac
for v in "$starts" "$parallel" "$burners"; do
  case $v in
    '' | *[!0-9]*) echo "load.sh: not a number: '$v'" >&2; exit 2 ;;
  esac
done
if [ "$starts" -lt 1 ] || [ "$parallel" -lt 1 ] || [ "$parallel" -gt 64 ]; then
  echo "load.sh: STARTS must be at least 1 and PARALLEL from 1 to 64" >&2
  exit 2
fi
if [ ! -f "$tree/build.ninja" ] || ! grep -q '^CMAKE_TOOLCHAIN_FILE:' "$tree/CMakeCache.txt"; then
  echo "load.sh: $tree is no Windows build tree (./build.sh makes build/windows)" >&2
  exit 2
fi

launchers="probe_alder_mt probe_alder probe_birch_r probe_cedar"
set -- sk_bench_load
for name in $launchers; do
  set -- "$@" "$name" "${name}_program"
done
cmake --build "$tree" --target "$@" >/dev/null || exit 2

# The tree's prefix: its own, or the one it was configured to share.
prefix=$(sed -n 's/^SK_WINEPREFIX:[A-Z]*=//p' "$tree/CMakeCache.txt")
[ -n "$prefix" ] || prefix=$tree/wineprefix
"$root/cmake/wine-prefix" "$prefix" || exit 2

# Windows form of an absolute POSIX path: wine's Z: is the POSIX root.
winpath() {
  printf 'Z:%s' "$1" | sed 's|/|\\|g'
}

burner_pids=""
started_server=no
finish() {
  for pid in $burner_pids; do
    kill "$pid" 2>/dev/null
  done
  if [ "$started_server" = yes ]; then
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
  fi
}
trap finish EXIT
trap 'exit 130' INT TERM

# A warm server, as test.sh keeps one: status 2 says one already runs. The
# first wine program of a server starts the prefix's services, which keep
# its file descriptors: it gets nothing but /dev/null.
if WINEPREFIX=$prefix WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1; then
  started_server=yes
else
  rc=$?
  if [ "$rc" -ne 2 ]; then
    echo "load.sh: wineserver -p failed with status $rc" >&2
    exit 2
  fi
fi
"$root/cmake/wine-run" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1

set --
if [ "$traced" = yes ]; then
  set -- -v -a --sk-debug -c "tried again"
fi
for name in $launchers; do
  set -- "$@" "$(winpath "$tree/demo/bin/$name.exe")"
done

i=0
while [ "$i" -lt "$burners" ]; do
  while :; do :; done &
  burner_pids="$burner_pids $!"
  i=$((i + 1))
done

echo "load.sh: $starts starts, $parallel at a time, beside $burners CPU burners on $(nproc) CPUs" >&2
t0=$(date +%s)
result=$("$root/cmake/wine-run" "$prefix" "$tree/bench/sk_bench_load.exe" \
  -n "$starts" -j "$parallel" "$@" </dev/null) || {
  echo "load.sh: the driver failed" >&2
  exit 2
}
for pid in $burner_pids; do
  kill "$pid" 2>/dev/null
done
burner_pids=""
t1=$(date +%s)

# The driver's line: "starts N ok N quiet_127 N said_127 N other N hung N
# not_started N driver_refusals N counted N".
count() {
  printf '%s\n' "$result" | awk -v key="$1" '{ for (i = 1; i < NF; i += 2) if ($i == key) print $(i + 1) }'
}
failed=$(($(count quiet_127) + $(count said_127) + $(count other) + $(count hung) + $(count not_started)))
ok_label="ended with status 0, standard error empty"
[ "$traced" = no ] || ok_label="ended with status 0 (traced)"
echo "Load run: $launchers from $tree/demo/bin,"
echo "$starts starts, $parallel at a time, arguments 'one two three', beside $burners CPU burners"
echo "on $(nproc) CPUs; $((t1 - t0)) s."
printf '  %-40s %7s\n' \
  "$ok_label" "$(count ok)" \
  "status 127, standard error empty" "$(count quiet_127)" \
  "status 127, something on standard error" "$(count said_127)" \
  "another status, or output on stderr" "$(count other)" \
  "no end within 60 s" "$(count hung)" \
  "not started by the driver" "$(count not_started)"
printf '  %-40s %7s\n' "failures per 10,000 starts" \
  "$(awk -v f="$failed" -v n="$starts" 'BEGIN { printf "%.1f", f * 10000 / n }')"
echo "  (the driver's own starts that wine refused and it tried again: $(count driver_refusals))"
if [ "$traced" = yes ]; then
  echo "  (starts that the launcher tried again, as its trace says: $(count counted))"
fi
[ "$failed" -eq 0 ]
