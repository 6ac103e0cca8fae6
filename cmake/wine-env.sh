# shellcheck shell=sh
# shellcheck disable=SC2034 # state, no_aslr and the names are read by the scripts that source it
# Sourced by wine-prefix and wine-run, from beside them: what a prefix of
# ours is, and the environment that every wine start of the project takes,
# written once. Each routine works on $prefix.

# A prefix of ours: its boot log is there from the boot's start, its mark
# only after a boot that ran to its end, holding the settings the prefix
# was made with. A prefix whose mark holds other settings (made by an
# earlier wine-prefix) is given today's.
prefix_mark=.stagekit-prefix-made
boot_log=.stagekit-boot.log
made_as="LC_CTYPE=C in the user environment"

# prefix_state: sets state to made (ours, with today's settings), dated
# (ours, finished, with earlier ones), half (ours, its boot interrupted or
# failed), none (missing or empty) or foreign (a directory we did not make).
prefix_state() {
  if [ -f "$prefix/$prefix_mark" ]; then
    made=""
    read -r made <"$prefix/$prefix_mark" 2>/dev/null
    if [ "$made" = "$made_as" ]; then state=made; else state=dated; fi
  elif [ -f "$prefix/$boot_log" ]; then
    state=half
  elif [ ! -e "$prefix" ] || [ -z "$(ls -A "$prefix" 2>/dev/null)" ]; then
    state=none
  else
    state=foreign
  fi
}

# one_spelling: $prefix absolute, with every link resolved: a prefix
# reached through a link, or by another path, is the same prefix, with the
# same lock, the same server and the same marks.
one_spelling() {
  case $prefix in
    /*) ;;
    *) prefix=$PWD/$prefix ;;
  esac
  resolved=$(readlink -m -- "$prefix" 2>/dev/null) && [ -n "$resolved" ] && prefix=$resolved
}

# wine_env: exports the environment of a wine start in $prefix.
wine_env() {
  WINEPREFIX=$prefix
  WINEDEBUG=${WINEDEBUG:--all}
  # winemenubuilder would put menu entries, MIME types and icons into the
  # user's home, and mscoree and mshtml would ask to download Mono and Gecko
  # into ~/.cache/wine. Wine takes the last entry for a DLL, so the
  # caller's own entries, after these, win.
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  # Wine turns Unix names and arguments into UTF-16 by the character set of
  # LC_CTYPE, read by each wine process from the Unix environment it
  # inherits; in the POSIX locale of a container every byte beyond ASCII
  # is lost. But wine also copies that environment into the program's,
  # where a Windows machine has no such variable and where mingw's
  # std::locale("") refuses every name but "C". So wine is given
  # LC_CTYPE=C.UTF-8 (on every Debian system) and nothing else of the
  # locale, and the prefix's user environment, which wine lays over the
  # copy, sets LC_CTYPE=C for the programs (wine-prefix writes it).
  # SK_WINE_KEEP_LOCALE=1 keeps the caller's LANG and LC_* instead, with
  # LC_ALL=C.UTF-8 where they name no UTF-8 locale.
  if [ "${SK_WINE_KEEP_LOCALE:-0}" = 1 ]; then
    case $(locale charmap 2>/dev/null) in
      UTF-8) ;;
      *) LC_ALL=C.UTF-8; export LC_ALL ;;
    esac
  else
    for name in $(env | sed -n 's/^\(LC_[A-Za-z0-9_]*\)=.*/\1/p'); do
      unset "$name"
    done
    unset LANG
    LC_CTYPE=C.UTF-8
    export LC_CTYPE
  fi
  # With its address space laid out at random, about one wine process in
  # 8,000 dies before it runs: Linux may put the loader's heap where wine's
  # shared user page goes. Without the randomising (inherited by every wine
  # process it starts) the heap follows the loader, far from it.
  arch=$(uname -m)
  no_aslr=""
  setarch "$arch" -R true 2>/dev/null && no_aslr="setarch $arch -R"
}
