#!/bin/sh
# bench/ctest-wine.sh [-n PROGRAMS] [-j JOBS] [-T TREE]
#
# What a test suite under wine costs, serial (ctest's default) and with
# ctest -j JOBS (default 8): a project of PROGRAMS programs (default 100),
# each linking a DLL of its own and tested once through its launcher
# (sk_add_launcher), cross-compiled with the toolchain file of the
# installed Windows tree, in a copy of that tree's wine prefix. Three ways:
#   warm         as wine-run is: the prefix's wineserver and wine's
#                services started detached and kept between starts
#   user server  the same after the user's own `wineserver -p`, with
#                ctest --timeout 20, which a held output pipe made fail
#   before       SK_WINE_LINGER=0: wine left to itself, as wine-run was
#                before it kept the server (the services end between two
#                serial tests, and the next one starts them again)
# Each begins with no server for the prefix; shown are each run's wall
# time and its time a test. Not part of test.sh; needs ./build.sh.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
programs=100
jobs=8
tree=$root/build/windows
while getopts n:j:T: opt; do
  case $opt in
    n) programs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    T) tree=$(cd "$OPTARG" && pwd) ;;
    *) echo "usage: bench/ctest-wine.sh [-n PROGRAMS] [-j JOBS] [-T TREE]" >&2; exit 2 ;;
  esac
done
[ -f "$tree/CMakeCache.txt" ] || ./build.sh
cmake --build "$tree" >/dev/null

tmp=$(mktemp -d)
prefix=$tmp/wineprefix
stop_server() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
}
trap 'stop_server; rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
cmake --install "$tree" --prefix "$tmp/pkg" >/dev/null
# The tree's prefix may be in use while it is copied: a temporary file of
# wine's may go between the listing and the read.
mkdir -p "$prefix"
tar -C "$tree/wineprefix" --ignore-failed-read -cf - . 2>/dev/null | tar -C "$prefix" -xf -

src=$tmp/src
mkdir -p "$src"
cat >"$src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.21)
project(scale C)
find_package(StagekitLauncher REQUIRED)
enable_testing()
foreach(i RANGE 1 $programs)
  file(CONFIGURE OUTPUT lib\${i}.c CONTENT "__declspec(dllexport) int lib\${i}(void) { return \${i}; }\n")
  file(CONFIGURE OUTPUT prog\${i}.c CONTENT "#include <stdio.h>\nint lib\${i}(void);\nint main(void) { printf(\"%d\\\\n\", lib\${i}()); return lib\${i}() != \${i}; }\n")
  add_library(lib\${i} SHARED \${CMAKE_CURRENT_BINARY_DIR}/lib\${i}.c)
  add_executable(prog\${i} \${CMAKE_CURRENT_BINARY_DIR}/prog\${i}.c)
  target_link_libraries(prog\${i} PRIVATE lib\${i})
  sk_add_launcher(run\${i} PROGRAM prog\${i} OUTPUT_DIRECTORY bin)
  add_test(NAME t\${i} COMMAND run\${i})
  set_tests_properties(t\${i} PROPERTIES PASS_REGULAR_EXPRESSION "^\${i}\r?\n\$")
endforeach()
CMAKE
build=$tmp/build
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/pkg" -DSK_WINEPREFIX="$prefix" \
  -DCMAKE_TOOLCHAIN_FILE="$tmp/pkg/lib/cmake/StagekitLauncher/mingw-w64-x86_64.cmake" >"$tmp/log" 2>&1 ||
  { cat "$tmp/log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; exit 1; }

now() { date +%s.%N; }
# run NAME CTEST-OPTION...: one ctest run from no server; prints its line.
run() {
  name=$1
  shift
  start=$(now)
  ctest --test-dir "$build" "$@" >"$tmp/ctest.log" 2>&1 || true
  end=$(now)
  failed=$(sed -n 's/^.*tests passed, \([0-9]*\) tests failed.*$/\1/p' "$tmp/ctest.log")
  awk -v n="$name" -v a="$start" -v b="$end" -v p="$programs" -v f="${failed:-?}" -v o="$*" \
    'BEGIN { printf "%-12s %-22s %8.1f s  %6.3f s a test  %s failed\n", n, "ctest" (o == "" ? "" : " " o), b - a, (b - a) / p, f }'
}

echo "bench/ctest-wine.sh: $programs tests, each a launcher and its program under wine; $(nproc) CPUs, $(uptime | sed 's/.*load average: /load /')"
for opts in "" "-j $jobs"; do
  # shellcheck disable=SC2086 # the option and its number
  { stop_server; run warm $opts; }
  # shellcheck disable=SC2086
  { stop_server; WINEPREFIX=$prefix WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1
    run "user server" --timeout 20 $opts; }
  # shellcheck disable=SC2086
  (stop_server; SK_WINE_LINGER=0; export SK_WINE_LINGER; run before $opts)
done
