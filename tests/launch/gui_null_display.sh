#!/bin/sh
# Usage: gui_null_display.sh <wine-run> <prefix> <sk_gui_driver.exe> <GUI launcher> <scratch directory>
#
# Under wine's null display driver, as CI runs wine without a display, a
# message box is "shown" where no one sees it and waits for ever. A GUI
# launcher with no standard handles that meets a fatal line must still end
# with status 1 within seconds. Run in a copy of the tree's prefix whose
# graphics driver is the null one; its wineserver is ours to stop.
set -u
wine_run=$1
prefix=$2
driver=$3
launcher=$4
scratch=$5
status=0
fail() { echo "gui_null_display.sh: $*" >&2; status=1; }
copy=$scratch/prefix
machine_sh=$(dirname "$0")/../common/wine_machine.sh
rm -rf "$scratch"
mkdir -p "$scratch"
trap '"$machine_sh" stop "$copy"; rm -rf "$scratch"' EXIT
"$machine_sh" copy "$prefix" "$copy" || { fail "no copy of the prefix"; exit 1; }
"$wine_run" "$copy" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >"$scratch/reg.log" 2>&1 ||
  { fail "cannot choose the null driver: $(cat "$scratch/reg.log")"; exit 1; }

start=$(date +%s)
"$wine_run" "$copy" "$driver" "$scratch/result" - 5000 "$launcher" "gui_probe.exe --sk-bogus" </dev/null \
  >"$scratch/driver.log" 2>&1
took=$(($(date +%s) - start))
grep -qx "ended 1" "$scratch/result" 2>/dev/null ||
  fail "the launcher was still running after 30 s: $(cat "$scratch/result" "$scratch/driver.log" 2>/dev/null)"
grep -qx "code 0x1" "$scratch/result" 2>/dev/null || fail "not status 1: $(cat "$scratch/result" 2>/dev/null)"
[ "$took" -le 10 ] || fail "it took $took s to end"
exit $status
