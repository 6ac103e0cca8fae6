#!/bin/sh
# Builds what is needed and runs every suite of both trees, then the same
# suites natively under the sanitizers and the fuzz targets; exits non-zero
# on any failure.
set -eu
cd "$(dirname "$0")"
./build.sh

jobs=$(nproc 2>/dev/null || echo 2)
prefix="$PWD/build/windows/wineprefix"

# The sanitizer and fuzz trees serve the tests alone, so they are built here.
for tree in sanitize fuzz; do
  [ -f "build/$tree/build.ninja" ] || cmake --preset "$tree" >/dev/null
  cmake --build --preset "$tree" -j "$jobs"
done

# A warm wineserver makes each wine start cost milliseconds instead of
# seconds. Only the server of this prefix is started and stopped; one that
# already runs (exit status 2) is used as it is.
started_wine=0
if WINEPREFIX=$prefix WINEDEBUG=-all wineserver -p; then
  started_wine=1
else
  rc=$?
  [ $rc -eq 2 ] || exit $rc
fi
# The first wine program of a server starts wine's background services,
# which keep that program's standard streams open for as long as they run:
# start them here, so that no test's output pipe is held open.
cmake/wine-run "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
if [ "$started_wine" -eq 1 ]; then
  trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null' EXIT
fi

status=0
for tree in native windows; do
  echo "test.sh: suites of build/$tree"
  ctest --test-dir "build/$tree" --output-on-failure -j "$jobs" || status=1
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
ASAN_OPTIONS="halt_on_error=1:exitcode=86:log_path=$reports/asan" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86:log_path=$reports/ubsan" \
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
