#!/bin/sh
# Builds what is needed and runs every suite of both trees; exits non-zero
# on any failure.
set -eu
cd "$(dirname "$0")"
./build.sh

jobs=$(nproc 2>/dev/null || echo 2)
prefix="$PWD/build/windows/wineprefix"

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
WINEPREFIX=$prefix WINEDEBUG=-all wine cmd /c exit </dev/null >/dev/null 2>&1
stop_wine() {
  [ $started_wine -eq 1 ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
  return 0
}
trap stop_wine EXIT

status=0
for tree in native windows; do
  echo "test.sh: suites of build/$tree"
  ctest --test-dir "build/$tree" --output-on-failure -j "$jobs" || status=1
done
exit $status
