# shellcheck shell=sh
# shellcheck disable=SC2034,SC2154 # scratch comes from the caller, which reads status
# Sourced by the tests of wine-prefix and wine-run, with scratch set:
# fake_wine NAME puts a wine of the test's own, the script on standard
# input, and a wineserver that does nothing first on PATH, in a fresh
# $scratch; fail marks the test failed with a line that NAME begins.
fake_wine() {
  test_name=$1
  rm -rf "$scratch"
  mkdir -p "$scratch/bin"
  cat >"$scratch/bin/wine"
  printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/wineserver"
  chmod +x "$scratch/bin/wine" "$scratch/bin/wineserver"
  PATH=$scratch/bin:$PATH
  export PATH
  status=0
}
fail() { echo "$test_name: $*" >&2; status=1; }
