#!/bin/sh
# Usage: wine_home.sh <wine-run> <scratch directory>
#
# Wine's first start in a prefix is what writes desktop integration into the
# user's home (menus, MIME types, icons) and what asks for Mono and Gecko.
# So a prefix is made and used here through wine-run, which makes it
# through wine-prefix when it is missing, as build.sh and the tests do,
# with HOME an empty directory that must still be empty after the prefix's
# wineserver has ended, and with it every program wine started.
set -u
wine_run=$1
scratch=$2

# Root may write caches into system directories (fontconfig's among them)
# where an ordinary user's land in HOME, so as root the check runs as
# nobody, on copies in a directory of its own: the tree may lie where
# nobody cannot reach, under /root.
if [ "$(id -u)" -eq 0 ] && [ -z "${SK_WINE_HOME_AS_USER:-}" ]; then
  rm -rf "$scratch"
  mkdir -p "$scratch"
  work=$(mktemp -d "${TMPDIR:-/tmp}/sk-wine-home.XXXXXX") || exit 1
  if ! { cp "$0" "$work/wine_home.sh" && cp "$wine_run" "$work/wine-run" &&
         cp "$(dirname "$wine_run")/wine-prefix" "$work/wine-prefix" &&
         cp "$(dirname "$wine_run")/wine-env.sh" "$work/wine-env.sh" &&
         chown -R nobody "$work" && chmod 755 "$work"; }; then
    rm -rf "$work"
    exit 1
  fi
  # runuser lives in sbin, which an ordinary PATH lacks
  SK_WINE_HOME_AS_USER=1 PATH=$PATH:/usr/sbin:/sbin runuser -u nobody -- \
    /bin/sh "$work/wine_home.sh" "$work/wine-run" "$work/scratch"
  status=$?
  rm -rf "$work"
  exit $status
fi

prefix=$scratch/prefix
rm -rf "$scratch"
mkdir -p "$scratch/home"
HOME=$scratch/home
export HOME
# Wine would write to these instead of HOME when set.
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DESKTOP_DIR

# The warm server ends a second after the last program, for the wait below.
SK_WINE_LINGER=1
export SK_WINE_LINGER
# This prefix's wineserver is ours alone: stopped whatever happens.
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; rm -rf "$prefix"' EXIT

status=0
if ! "$wine_run" "$prefix" wineboot -i >"$scratch/wine.log" 2>&1 ||
   ! "$wine_run" "$prefix" cmd /c exit 0 </dev/null >>"$scratch/wine.log" 2>&1; then
  echo "wine_home.sh: wine failed in a fresh prefix:" >&2
  cat "$scratch/wine.log" >&2
  status=1
fi
WINEPREFIX=$prefix wineserver -w
if [ ! -f "$prefix/system.reg" ]; then
  echo "wine_home.sh: no prefix was made in $prefix" >&2
  status=1
fi
written=$(cd "$HOME" && find . -mindepth 1)
if [ -n "$written" ]; then
  echo "wine_home.sh: wine wrote into HOME ($HOME):" >&2
  printf '%s\n' "$written" >&2
  status=1
fi
exit $status
