#!/bin/sh
# Builds what is needed and runs every suite of both trees, again in both
# trees under a path with a space and a non-ASCII letter, then the native
# suites under the sanitizers and the fuzz targets; exits non-zero on any
# failure.
set -eu
cd "$(dirname "$0")"
./build.sh

jobs=$(nproc 2>/dev/null || echo 2)
# The suites run once more in a build tree under a path with a space and a
# non-ASCII letter: every path of a tree must work there too.
spaced="build/spaced tree ü"

# These trees serve the tests alone, so they are built here.
for preset in native-spaced windows-spaced sanitize fuzz; do
  case $preset in
    *-spaced) dir="$spaced/${preset%-spaced}" ;;
    *) dir="build/$preset" ;;
  esac
  [ -f "$dir/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# The Windows trees share build/windows's wine prefix, which build.sh made.
prefix="$PWD/build/windows/wineprefix"
cmake/wine-prefix "$prefix"

# A warm wineserver makes each wine start cost milliseconds instead of
# seconds. Only the server of this prefix is started, and only if this run
# started it is it stopped; one that already runs (exit status 2) is used
# as it is. warm_wine PREFIX: status 0 when it started the server.
warm_wine() {
  started=1
  if WINEPREFIX=$1 WINEDEBUG=-all wineserver -p; then
    started=0
  else
    rc=$?
    [ $rc -eq 2 ] || exit $rc
  fi
  # The first wine program of a server starts wine's background services,
  # which keep that program's standard streams open for as long as they
  # run: start them here, so that no test's output pipe is held open.
  cmake/wine-run "$1" cmd /c exit </dev/null >/dev/null 2>&1
  return $started
}
stop=""
trap '[ -z "$stop" ] || WINEPREFIX=$stop wineserver -k 2>/dev/null' EXIT
if warm_wine "$prefix"; then stop=$prefix; fi

status=0
for dir in build/native build/windows "$spaced/native" "$spaced/windows"; do
  echo "test.sh: suites of $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
done

# Every report halts its process with status 86 and is also written under
# build/sanitize/reports, so that one in a process whose status no test
# reads still fails the run. The launchers of this tree carry their own
# default of no leak check (cmake/sanitize_defaults.cpp says why), since
# many tests start them with an environment made from scratch.
echo "test.sh: suites of build/sanitize (AddressSanitizer, UndefinedBehaviorSanitizer)"
reports="$PWD/build/sanitize/reports"
rm -rf "$reports"
mkdir -p "$reports"
# The sanitizers split their options at blanks: the path is quoted, since
# the checkout's own may hold a space.
ASAN_OPTIONS="halt_on_error=1:exitcode=86:log_path='$reports/asan'" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86:log_path='$reports/ubsan'" \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" || status=1
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  echo "test.sh: sanitizer report $report:" >&2
  cat "$report" >&2
  status=1
done

# Each target runs for a bounded time; any crash or mismatch fails it and
# leaves the input in build/fuzz/tests/fuzz.
echo "test.sh: fuzz targets of build/fuzz"
ctest --test-dir build/fuzz --output-on-failure -j "$jobs" || status=1
awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
     /^stat::number_of_executed_units:/ { print "test.sh: " name ": " $2 " executions" }' \
  build/fuzz/Testing/Temporary/LastTest.log
exit $status
