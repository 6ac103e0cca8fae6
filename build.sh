#!/bin/sh
# Builds both trees from a fresh Debian machine:
#   build/windows  the Windows launchers (mingw-w64), tested under wine
#   build/native   the same launchers for Linux, and the fast test tree
# As root it installs what is missing first; otherwise it prints the one
# install line and stops.
set -eu
cd "$(dirname "$0")"

packages="cmake ninja-build g++ g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
wine wine64 googletest libgtest-dev clang libclang-rt-14-dev valgrind
shellcheck dash bash zsh mksh busybox posh"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "build.sh: missing packages; install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends$missing" >&2
    exit 1
  fi
  echo "build.sh: installing$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
for tree in native windows; do
  [ -f "build/$tree/build.ninja" ] || cmake --preset "$tree" >/dev/null
  cmake --build --preset "$tree" -j "$jobs"
done

# One wine prefix per tree; creating one takes seconds, so it is made once.
prefix="$PWD/build/windows/wineprefix"
if [ ! -f "$prefix/system.reg" ]; then
  echo "build.sh: creating the wine prefix $prefix"
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wineboot -i >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
fi

echo "build.sh: Windows launchers in build/windows/demo/bin, their programs in build/windows/demo/bin/.libs"
echo "build.sh: Linux launchers in build/native/demo/bin"
