#!/bin/sh
# Builds both trees from a fresh Debian machine:
#   build/windows  the Windows launchers (mingw-w64), tested under wine
#   build/native   the same launchers for Linux, and the fast test tree
# As root it installs what is missing first; otherwise it prints the one
# install line and stops.
set -eu
cd "$(dirname "$0")"

# make: the Makefile consumer and CMake's default generator; fontconfig: its
# system font cache, without which wine writes one into every user's home;
# gcc-mingw-w64-i686: the 32-bit DLL that a launcher must name as the wrong
# kind of image.
packages="cmake ninja-build make g++ g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
gcc-mingw-w64-i686 wine wine64 fontconfig googletest libgtest-dev clang libclang-rt-14-dev
valgrind shellcheck dash bash zsh mksh busybox posh pkgconf libgcrypt-mingw-w64-dev"

# The missing ones become the positional parameters.
set --
for p in $packages; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    set -- "$@" "$p"
  fi
done
if [ $# -gt 0 ]; then
  # Neither command may ask anything: no terminal needs to be there.
  update="DEBIAN_FRONTEND=noninteractive apt-get update"
  install="DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $*"
  if [ "$(id -u)" -ne 0 ]; then
    # A minimal Debian has su but often no sudo; where root is locked, as
    # on most cloud images, only sudo gets there.
    echo "build.sh: missing packages: $*" >&2
    echo "build.sh: install them as root, for example with:" >&2
    if command -v sudo >/dev/null 2>&1; then
      echo "  sudo sh -c '$update && $install'" >&2
      echo "build.sh: or, where root has a password:" >&2
    fi
    echo "  su -c '$update && $install'" >&2
    echo "build.sh: then run ./build.sh again." >&2
    exit 1
  fi
  # apt's progress runs to hundreds of lines: it goes to the log, and the
  # screen shows its end only when something fails.
  mkdir -p build
  log=$PWD/build/install.log
  echo "build.sh: installing $* (progress in $log)"
  if DEBIAN_FRONTEND=noninteractive apt-get update >"$log" 2>&1 &&
     DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@" >>"$log" 2>&1; then
    echo "build.sh: installed $# packages"
  else
    echo "build.sh: installing failed; the end of $log:" >&2
    tail -n 15 "$log" >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
for tree in native windows; do
  [ -f "build/$tree/build.ninja" ] || cmake --preset "$tree" >/dev/null
  cmake --build --preset "$tree" -j "$jobs"
done

# One wine prefix per Windows tree, made once.
cmake/wine-prefix "$PWD/build/windows/wineprefix"

echo "build.sh: Windows launchers in build/windows/demo/bin, their programs in build/windows/demo/bin/.libs"
echo "build.sh: Linux launchers in build/native/demo/bin"
