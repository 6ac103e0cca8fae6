#!/bin/sh
# Builds what is needed and runs every suite of both trees; exits non-zero
# on any failure.
set -eu
cd "$(dirname "$0")"
./build.sh

jobs=$(nproc 2>/dev/null || echo 2)
prefix="$PWD/build/windows/wineprefix"

# A warm wineserver makes each wine start cost milliseconds instead of
# seconds. Only the server of this prefix is started and stopped.
WINEPREFIX=$prefix WINEDEBUG=-all wineserver -p
# The first program of a new server starts wine's background services, which
# keep the standard streams they inherit: started on a test's output pipe
# they would hold it open until the server ends. So they start here, on
# /dev/null.
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
  wine cmd /c exit </dev/null >/dev/null 2>&1
stop_wine() { WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

status=0
for tree in native windows; do
  echo "test.sh: suites of build/$tree"
  ctest --test-dir "build/$tree" --output-on-failure -j "$jobs" || status=1
done
exit $status
