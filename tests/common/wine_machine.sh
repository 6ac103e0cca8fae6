#!/bin/sh
# Usage: wine_machine.sh make WINE_RUN PREFIX MACHINE
#        wine_machine.sh stop MACHINE
#
# make: MACHINE becomes a Windows machine without the build host's files,
# a copy of the wine prefix PREFIX whose drive Z: is gone; status 1, with
# a line, when the copy fails or Z: is still there. stop: ends the
# machine's wineserver, which is the caller's, and removes it.
set -u
case ${1-} in
  make)
    wine_run=$2 prefix=$3 machine=$4
    rm -rf "$machine"
    mkdir -p "$machine" || exit 1
    # The prefix is in use by other tests while it is copied: a temporary
    # file of wine's may go between the listing and the read, and is no
    # part of the prefix, so only a prefix left incomplete fails.
    tar -C "$prefix" --ignore-failed-read -cf - . 2>"$machine.tar.err" | tar -C "$machine" -xf -
    if [ ! -f "$machine/system.reg" ] || [ ! -d "$machine/drive_c/windows/system32" ]; then
      echo "wine_machine.sh: cannot copy the prefix $prefix: $(cat "$machine.tar.err")" >&2
      rm -f "$machine.tar.err"
      exit 1
    fi
    rm -f "$machine.tar.err" "$machine/dosdevices/z:"
    if ! (cd "$machine/drive_c" && "$wine_run" "$machine" cmd /c 'if exist Z:\ (exit 1) else (exit 0)') \
      </dev/null; then
      echo "wine_machine.sh: the machine $machine has a drive Z:" >&2
      exit 1
    fi
    ;;
  stop)
    WINEPREFIX=$2 wineserver -k 2>/dev/null
    WINEPREFIX=$2 wineserver -w 2>/dev/null
    rm -rf "$2"
    ;;
  *)
    echo "usage: wine_machine.sh make WINE_RUN PREFIX MACHINE | stop MACHINE" >&2
    exit 2
    ;;
esac
