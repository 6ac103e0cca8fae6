#!/bin/sh
# sh sk_link.sh <a link command>
#
# The link of a launcher target of sk_add_launcher's PROGRAM form, as its
# <LANG>_LINKER_LAUNCHER: the link command that follows is not run; one
# sk-launcher run makes the launcher instead. Of the link command only
# --sk-args=FILE is read, which the function puts among the target's link
# options, one file per configuration, written when the build system is
# generated. Each of its lines is a key and a value:
#   t TOOL  the sk-launcher to run          T TREE  the build tree ('' none)
#   B DIR   the launcher's directory        a ARG   an argument as it is
#   L FILE  a runtime library: its directory, once, as --lib-path-dir,
#           relative to B when it is inside T
# stamp_launcher.cmake does the same where there is no sh.
args=
for a do
  case $a in --sk-args=*) args=${a#--sk-args=} ;; esac
done
if [ -z "$args" ]; then
  echo "sk_link.sh: no --sk-args=FILE in the link command: $*" >&2
  exit 2
fi
set --
tool='' tree='' base='' seen='
'
while IFS= read -r line; do
  value=${line#??}
  case $line in
    "t "*) tool=$value ;;
    "T "*) tree=$value ;;
    "B "*) base=$value ;;
    "a "*) set -- "$@" "$value" ;;
    "L ")
      ;;
    "L "*)
      dir=${value%/*}
      if [ -n "$tree" ] && { [ "$dir" = "$tree" ] || [ "${dir#"$tree"/}" != "$dir" ]; }; then
        # Up from the launcher's directory to one above dir, then down.
        d=$dir/ b=$base/ up=
        while [ "${d#"$b"}" = "$d" ]; do
          b=${b%/*/}/
          up=../$up
        done
        dir=$up${d#"$b"}
        dir=${dir%/}
        dir=${dir:-.}
      fi
      case $seen in
        *"
$dir
"*) ;;
        *) seen=$seen$dir'
'
           set -- "$@" --lib-path-dir "$dir" ;;
      esac ;;
  esac
done <"$args"
exec "$tool" "$@"
