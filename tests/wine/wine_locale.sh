#!/bin/sh
# Usage: wine_locale.sh <wine-run> <prefix> <program.exe>...
#
# What a Windows program sees of the caller's locale under wine-run, each
# program of a mingw C++ build (libstdc++ as a DLL behind its launcher,
# and linked in) against a table of callers: no LANG and no LC_* of the
# caller's, but the prefix's LC_CTYPE=C, whatever the caller has, so that
# std::locale("") is the C locale, as on a Windows machine; the caller's
# LANG when SK_WINE_KEEP_LOCALE=1 asks for it (and then std::locale("")
# refuses its name, as mingw's does on Windows); wine still reads names
# by UTF-8 (an argument beyond ASCII arrives whole); and the caller's DLL
# overrides after wine-run's own.
set -u
wine_run=$1
prefix=$2
shift 2
status=0
fail() { echo "wine_locale.sh: $*" >&2; status=1; }

ours="mscoree,mshtml=;winemenubuilder.exe=d"
# An argument of a letter beyond Latin-1 and one within it.
arg=$(printf '\316\251\303\274')
arg_units="arg 03a9 00fc"
refused="locale refused: locale::facet::_S_create_c_locale name not valid"

# case_of NOTE EXPECTED [-u VAR]... [VAR=VALUE]...: the program, started with
# the caller's environment changed as given, prints EXPECTED (its lines
# sorted).
case_of() {
  note=$1 want=$2
  shift 2
  want=$(printf '%s\n' "$want" | sort)
  got=$(env "$@" "$wine_run" "$prefix" "$program" "$arg" </dev/null 2>&1 | tr -d '\r' | sort)
  [ "$got" = "$want" ] || fail "$note, $(basename "$program"):
$got
expected:
$want"
}

# What the program prints without SK_WINE_KEEP_LOCALE, with the caller's
# own DLL overrides, and with SK_WINE_KEEP_LOCALE=1 and LANG=C.UTF-8.
plain="env LC_CTYPE=C
env WINEDLLOVERRIDES=$ours
locale C
$arg_units"
overrides="env LC_CTYPE=C
env WINEDLLOVERRIDES=$ours;d3d9=n
locale C
$arg_units"
kept="env LANG=C.UTF-8
env LC_CTYPE=C
env WINEDLLOVERRIDES=$ours
$refused
$arg_units"
for program in "$@"; do
  case_of "a UTF-8 locale of the caller's" "$plain" \
    -u WINEDLLOVERRIDES LANG=C.UTF-8 LC_ALL=C.UTF-8 LC_MESSAGES=C.UTF-8 LC_TERMINAL=x
  case_of "no locale" "$plain" -u WINEDLLOVERRIDES -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES
  case_of "the caller's DLL overrides" "$overrides" -u LANG -u LC_ALL WINEDLLOVERRIDES=d3d9=n
  case_of "the caller's locale kept" "$kept" -u WINEDLLOVERRIDES -u LC_ALL SK_WINE_KEEP_LOCALE=1 LANG=C.UTF-8
done
exit $status
