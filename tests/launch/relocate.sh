#!/bin/sh
# Usage: relocate.sh native <tree> <scratch>
#        relocate.sh wine <tree> <scratch> <wine-run> <wine prefix>
#
# A copy of a tree whose launchers record their directories relative to
# themselves (tests/launch/relocate, one launcher of each form) runs the
# copy's libraries: in another
# directory, with the original there and gone; natively moved again with
# LD_LIBRARY_PATH naming the original's, and through its dumped script under
# dash and bash; under wine in drive C: of a prefix without Z:, a machine
# without the build host's files. The copy's libraries print other text
# than the original's, so the output tells whose were loaded.
set -u
mode=$1
tree=$2
scratch=$3
status=0
fail() { echo "relocate.sh: $*" >&2; status=1; }
u=$(printf '\303\274')
rm -rf "$scratch"
mkdir -p "$scratch"

original='hello from libgreet
hello from libinner
arg a b'
copied='hello from LIBGREET
hello from LIBINNER
arg a b'

# copy_tree <dest>: the tree, its libraries' texts in capitals.
copy_tree() {
  cp -a "$tree" "$1" &&
    perl -0777 -pi -e 's/hello from libgreet/hello from LIBGREET/' "$1"/greet/.libs/* &&
    perl -0777 -pi -e 's/hello from libinner/hello from LIBINNER/' "$1"/inner/.libs/*
}

# launch <how> <tree>: the tree's launcher $launcher started as how says: native, wine
# (by its POSIX path, Z:), c (drive C: of the prefix machine, by its C:
# path), or a shell that runs its dumped script.
launch() {
  case $1 in
    native) "$2/bin/$launcher" 'a b' ;;
    wine) "$wine_run" "$prefix" "$2/bin/$launcher.exe" 'a b' ;;
    c) (cd "$machine/drive_c" && "$wine_run" "$machine" "C:\\tree\\bin\\$launcher.exe" 'a b') ;;
    *) "$1" "$2/bin/$launcher.sh" 'a b' ;;
  esac
}

# expect <what> <text> <how> <tree>: the launch prints text and ends with 0.
expect() {
  what=$1
  want=$2
  shift 2
  launch "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
  rc=$?
  got=$(tr -d '\r' <"$scratch/out")
  if [ "$rc" -ne 0 ] || [ "$got" != "$want" ]; then
    fail "$launcher, $what: status $rc, output [$got], not [$want]; standard error: $(cat "$scratch/err")"
  fi
}

wine_run=${4-}
prefix=${5-}
machine="$scratch/machine"

launchers="greeter greeter_listed"
copy="$scratch/copied tree $u"
copy_tree "$copy" || fail "cannot copy $tree"
for launcher in $launchers; do
  expect "the original" "$original" "$mode" "$tree"
  expect "the copy, the original there" "$copied" "$mode" "$copy"
done
mv "$tree" "$tree.away" || fail "cannot move $tree away"
for launcher in $launchers; do
  expect "the copy, the original gone" "$copied" "$mode" "$copy"
done
mv "$tree.away" "$tree" || fail "cannot move $tree back"

if [ "$mode" = native ]; then
  moved="$scratch/moved tree $u"
  mv "$copy" "$moved" || fail "cannot move the copy"
  LD_LIBRARY_PATH="$tree/greet/.libs:$tree/inner/.libs"
  export LD_LIBRARY_PATH
  for launcher in $launchers; do
    expect "the moved copy, LD_LIBRARY_PATH naming the original's" "$copied" native "$moved"
    "$moved/bin/$launcher" --sk-dump-script >"$moved/bin/$launcher.sh" || fail "no dump of $launcher"
    for shell in dash bash; do
      expect "the moved copy's script under $shell" "$copied" "$shell" "$moved"
    done
  done
  unset LD_LIBRARY_PATH
  # Found along a relative PATH element, the launcher still prepends
  # absolute directories: the program may change its current directory.
  (cd "$moved" && PATH=bin:$PATH greeter --sk-debug 'a b') >"$scratch/out" 2>"$scratch/err" ||
    fail "the moved copy found along PATH=bin: $(cat "$scratch/err")"
  grep -qF "': '$moved/bin/../greet/.libs:$moved/bin/../inner/.libs:'" "$scratch/err" ||
    fail "the directories are not taken from the absolute directory of bin/greeter: $(cat "$scratch/err")"
else
  # A prefix of the test's own, without Z:; its wineserver is ours to stop.
  machine_sh=$(dirname "$0")/../common/wine_machine.sh
  "$machine_sh" make "$wine_run" "$prefix" "$machine" || fail "no machine without Z:"
  copy_tree "$machine/drive_c/tree" || fail "cannot copy $tree into drive C:"
  for launcher in $launchers; do
    expect "the copy in drive C:, started by its C: path" "$copied" c "$machine"
  done
  "$machine_sh" stop "$machine"
fi
rm -rf "$scratch"
exit $status
