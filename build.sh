#!/bin/sh
# Builds both trees from a fresh Debian machine:
#   build/windows  the Windows launchers (mingw-w64), tested under wine
#   build/native   the same launchers for Linux, and the fast test tree
# As root it installs what is missing first; otherwise it prints the one
# install line and stops.
set -eu
cd "$(dirname "$0")"

usage="usage: ./build.sh [-j N] [--install-only]
  -j N, --jobs N   build with N jobs at once (default: one per CPU)
  --install-only   build only what cmake --install installs: sk-launcher,
                   the templates and the package (no tests, no demo)"
jobs=""
install_only=0
while [ $# -gt 0 ]; do
  case $1 in
    -j | --jobs)
      [ $# -ge 2 ] || { echo "build.sh: $1 needs a number of jobs" >&2; echo "$usage" >&2; exit 2; }
      jobs=$2
      shift 2
      ;;
    -j* | --jobs=*)
      jobs=${1#-j}
      jobs=${jobs#--jobs=}
      shift
      ;;
    --install-only) install_only=1; shift ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "build.sh: unknown argument '$1'" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
case $jobs in
  "") jobs=$(nproc 2>/dev/null || echo 2) ;;
  0* | *[!0-9]*) echo "build.sh: the number of jobs is a whole number from 1, not '$jobs'" >&2; exit 2 ;;
esac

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

for tree in native windows; do
  [ -f "build/$tree/build.ninja" ] || cmake --preset "$tree" >/dev/null
  if [ $install_only -eq 1 ]; then
    # What the tree installs: its sk-launcher and template, and in the
    # cross tree the build host's sk-launcher.
    targets="sk-launcher sk_launcher_template"
    [ "$tree" = native ] || targets="$targets sk_launcher_host"
    # shellcheck disable=SC2086 # the target names
    cmake --build --preset "$tree" -j "$jobs" --target $targets
  else
    cmake --build --preset "$tree" -j "$jobs"
  fi
done
if [ $install_only -eq 1 ]; then
  echo "build.sh: built what is installed; install with cmake --install build/native (and build/windows) --prefix DIR"
  exit 0
fi

# One wine prefix per Windows tree, made once.
cmake/wine-prefix "$PWD/build/windows/wineprefix"

echo "build.sh: Windows launchers in build/windows/demo/bin, their programs in build/windows/demo/bin/.libs"
echo "build.sh: Linux launchers in build/native/demo/bin"
