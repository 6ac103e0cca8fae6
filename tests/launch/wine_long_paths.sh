#!/bin/sh
# Usage: wine_long_paths.sh <wine-run> <prefix> <launcher.exe> <scratch directory>
#
# Deep trees started as ctest starts a launcher under wine, from a Linux
# shell through wine-run: a copy of the launcher whose program's path, or
# whose own, is 259, 260, 300 or 395 characters long in its Z: form runs
# its program with its arguments and its status. In a tree so deep that
# even the short form of the program's path is too long for wine (thirty
# levels of long names), the launcher ends with 127 and a fatal line that
# says the name is too long.
set -u
wine_run=$1
prefix=$2
launcher=$3
scratch=$4
name=${launcher##*/}
programs=${launcher%/*}/.libs
rm -rf "$scratch"
mkdir -p "$scratch"
status=0
fail() { echo "wine_long_paths.sh: $*" >&2; status=1; }

# units TEXT: its length in UTF-16 units, as Windows counts a path.
units() { echo $(($(printf %s "$1" | iconv -f UTF-8 -t UTF-16LE | wc -c) / 2)); }
# hex4 TEXT: its UTF-16 units, four hex digits each, as the program reports them.
hex4() { printf %s "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -v -tx1 | tr -d ' \n'; }

# deep DIR LENGTH: DIR with directories of at most 60 letters added until
# its Z: form is LENGTH units long.
deep() {
  d=$1
  while [ $((2 + $(units "$d"))) -lt "$2" ]; do
    room=$(($2 - 2 - $(units "$d") - 1))
    n=$room
    # A step of 60 that would leave room for no letter takes 57.
    if [ "$room" -gt 60 ]; then
      n=60
      [ $((room - 60)) -lt 2 ] && n=57
    fi
    d=$d/$(printf "%${n}s" "" | tr ' ' d)
  done
  echo "$d"
}

# made DIR: the launcher in DIR, its program in DIR/.libs.
made() {
  mkdir -p "$1/.libs" || return 1
  cp "$launcher" "$1/" || return 1
  cp "$programs/$name" "$1/.libs/"
}

# tree WHAT DIR: the launcher and its program in DIR, started with two
# arguments, must run the program with them and end with its status.
tree() {
  if ! made "$2"; then
    fail "$1: cannot make the tree"
    return
  fi
  out=$(PROBE_EXIT=3 "$wine_run" "$prefix" "$2/$name" 'a b' c 2>"$scratch/err")
  rc=$?
  [ "$rc" -eq 3 ] || fail "$1: status $rc, not the program's 3: $(cat "$scratch/err")"
  [ -s "$scratch/err" ] && fail "$1: the launcher said: $(cat "$scratch/err")"
  for want in "warg 0 $(hex4 "Z:$2/.libs/$name")" "warg 1 $(hex4 'a b')" "warg 2 $(hex4 c)"; do
    printf '%s\n' "$out" | grep -qx "$want" || fail "$1: the program did not report '$want'"
  done
}

for length in 259 260 300 395; do
  dir=$(deep "$scratch/p$length" $((length - ${#name} - 7)))
  tree "the program's path of $length" "$dir"
  dir=$(deep "$scratch/l$length" $((length - ${#name} - 1)))
  tree "the launcher's path of $length" "$dir"
done

dir=$scratch/deep
i=0
while [ $i -lt 30 ]; do
  dir=$dir/dddddddddddd
  i=$((i + 1))
done
made "$dir" || fail "cannot make the deepest tree"
"$wine_run" "$prefix" "$dir/$name" a >/dev/null 2>"$scratch/err"
rc=$?
[ "$rc" -eq 127 ] || fail "the deepest tree: status $rc, not 127"
# One line, CR LF ended as Windows text goes out.
told=$(tr -d '\r' <"$scratch/err")
if ! printf '%s\n' "$told" | grep -qx ".*: FATAL: couldn't start \".*/\.libs/$name\": File name too long\." ||
  [ "$(printf '%s\n' "$told" | wc -l)" -ne 1 ]; then
  fail "the deepest tree: not one fatal line saying the name is too long: $told"
fi

rm -rf "$scratch"
exit $status
