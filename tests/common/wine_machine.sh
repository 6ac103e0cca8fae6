#!/bin/sh
# Usage: wine_machine.sh copy PREFIX COPY
#        wine_machine.sh make WINE_RUN PREFIX MACHINE
#        wine_machine.sh stop COPY
#
# copy: COPY becomes a copy of the wine prefix PREFIX, a prefix of the
# caller's own; status 1, with a line, when it is incomplete. make: the
# same, and MACHINE becomes a Windows machine without the build host's
# files, its drive Z: gone; status 1, with a line, when Z: is still there.
# stop: ends the copy's wineserver, which is the caller's, and removes it.
set -u
# copy_prefix PREFIX COPY
copy_prefix() {
  rm -rf "$2"
  mkdir -p "$2" || exit 1
  # The prefix is in use by other tests while it is copied: a temporary
  # file of wine's may go between the listing and the read, and is no
  # part of the prefix, so only a prefix left incomplete fails.
  tar -C "$1" --ignore-failed-read -cf - . 2>"$2.tar.err" | tar -C "$2" -xf -
  if [ ! -f "$2/system.reg" ] || [ ! -d "$2/drive_c/windows/system32" ]; then
    echo "wine_machine.sh: cannot copy the prefix $1: $(cat "$2.tar.err")" >&2
    rm -f "$2.tar.err"
    exit 1
  fi
  rm -f "$2.tar.err"
}
case ${1-} in
  copy)
    copy_prefix "$2" "$3"
    ;;
  make)
    wine_run=$2 prefix=$3 machine=$4
    copy_prefix "$prefix" "$machine"
    rm -f "$machine/dosdevices/z:"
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
    echo "usage: wine_machine.sh copy PREFIX COPY | make WINE_RUN PREFIX MACHINE | stop COPY" >&2
    exit 2
    ;;
esac
