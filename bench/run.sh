#!/bin/sh
# bench/run.sh [-r ROUNDS] [-n RUNS] [-l LAUNCHER] [-c CPU] [-N TREE] [-W TREE]
#
# What a launcher costs, measured side by side. Every case is started by the
# same start-up driver of its tree (bench/drive_*.cpp), which times each run
# from the start of the process to the end of its wait, with standard output
# on the null device. A round runs every case RUNS times (default 1); the
# order of the cases turns by one place from round to round, so drift on a
# busy machine falls on all of them alike; a first round is thrown away.
# The table shows medians over ROUNDS x RUNS runs (default 150 x 1) and their
# ratios; "paired" is the median over the rounds of the ratio of the two
# cases' medians within one round, which drift between rounds cannot move.
# Timings vary from run to run: read the ratios, not the times.
#
# Everything runs on one CPU (the last one, or -c CPU; -c all lets the
# scheduler choose): a launcher and its program never run at the same time,
# and the wake-ups across CPUs, above all those between wine processes and
# their wineserver, are what makes the times of a busy machine scatter over
# several modes. The wineserver is placed there too when run.sh starts it.
#
#   program alone           .libs/<launcher>(.exe), the library dir in front of
#                           PATH where the program needs it
#   floor -> program        sk_bench_floor: spawns the program and waits,
#                           nothing more; built like the launchers
#   exec floor -> program   (native) sk_bench_exec_floor: execs the program,
#                           nothing more; built like the launchers. The
#                           native launcher execs too, so this is its floor
#   launcher -> program     the launcher, doing its whole job
#   relocatable -> program  the same launcher stamped with its directories
#                           relative to itself, in a copy of the tree's
#                           program and library: it joins them to its own
#                           directory at each start
#   script (sh) -> program  the companion script that the launcher dumps,
#                           run by dash and by bash (native tree)
#   ... -> GUI program      (wine) the launch suite's GUI program, from the
#                           floor, a console launcher and a GUI launcher
#                           (--subsystem windows), each stamped alike
#
# Footprint: the size and imports of every Windows image; the native
# launcher's peak resident memory against the exec floor's (as wait4 reports
# it, which keeps the peak from before the exec); their instruction counts
# under callgrind, up to an exec that fails.
#
# Not part of test.sh. Needs both trees built (./build.sh); -N and -W name
# other native and Windows trees than build/native and build/windows.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=bench/stats.sh
. "$root/bench/stats.sh"

rounds=150
runs=1
name=probe_alder
cpu=$(($(nproc) - 1))
nat=$root/build/native
win=$root/build/windows
while getopts r:n:l:c:N:W: opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    n) runs=$OPTARG ;;
    l) name=$OPTARG ;;
    c) cpu=$OPTARG ;;
    N) nat=$(cd "$OPTARG" && pwd) ;;
    W) win=$(cd "$OPTARG" && pwd) ;;
    *) echo "usage: bench/run.sh [-r ROUNDS] [-n RUNS] [-l LAUNCHER] [-c CPU|all] [-N TREE] [-W TREE]" >&2; exit 2 ;;
  esac
done
if [ "$cpu" = all ]; then
  on_cpu() { "$@"; }
else
  on_cpu() { taskset -c "$cpu" "$@"; }
fi
if [ $((rounds * runs)) -lt 30 ]; then
  echo "run.sh: ROUNDS x RUNS must be at least 30" >&2
  exit 2
fi

if [ ! -f "$nat/build.ninja" ] || [ ! -f "$win/build.ninja" ] || [ ! -f "$win/wineprefix/.stagekit-prefix-made" ]; then
  ./build.sh
fi
cmake --build "$nat" >/dev/null
cmake --build "$win" >/dev/null

tmp=$(mktemp -d)
# The settings of cmake/wine-run, which keep wine out of the user's home.
export WINEPREFIX="$win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A warm wineserver for this prefix; stopped at the end only if started here.
# The first wine process starts the prefix's services, which keep its file
# descriptors: it gets nothing but /dev/null.
started_server=no
if on_cpu wineserver -p </dev/null >/dev/null 2>&1; then
  started_server=yes
fi
finish() {
  rm -rf "$tmp" "${script:-}"
  if [ "$started_server" = yes ]; then
    wineserver -k 2>/dev/null || true
  fi
}
trap finish EXIT
trap 'exit 130' INT TERM
on_cpu wine cmd /c exit </dev/null >/dev/null 2>&1 || true

# Windows form of an absolute POSIX path: wine's Z: is the POSIX root.
winpath() {
  printf 'Z:%s' "$1" | sed 's|/|\\|g'
}

args="one two three"
# with_args COMMAND...: runs COMMAND with the words of $args after it.
with_args() {
  for a in $args; do
    set -- "$@" "$a"
  done
  "$@"
}
nprog=$nat/demo/bin/.libs/$name
nlaunch=$nat/demo/bin/$name
nfloor=$nat/bench/sk_bench_floor
nexec=$nat/bench/sk_bench_exec_floor
ndrive=$nat/bench/sk_bench_drive
wdrive=$win/bench/sk_bench_drive.exe
wprog=$(winpath "$win/demo/bin/.libs/$name.exe")
wlaunch=$(winpath "$win/demo/bin/$name.exe")
wfloor=$(winpath "$win/bench/sk_bench_floor.exe")
wlib=$(winpath "$win/src/libprobe/.libs")
for f in "$nprog" "$nlaunch" "$win/demo/bin/$name.exe"; do
  [ -x "$f" ] || { echo "run.sh: no $f" >&2; exit 1; }
done

# The relocatable launchers: the program and the library copied into a tree
# of their own, bin/ and lib/, and the launcher stamped for it with the
# deliverable's directories, the tree's one relative ("../lib").
for t in n w; do
  if [ "$t" = n ]; then
    tree=$nat stamp=$nat/bin/sk-launcher x="" var=LD_LIBRARY_PATH
    templ=$nat/lib/stagekit/sk-launcher-template-native
  else
    tree=$win stamp=$win/host/bin/sk-launcher x=.exe var=PATH
    templ=$win/lib/stagekit/sk-launcher-template-windows.exe
  fi
  mkdir -p "$tmp/reloc_$t/bin/.libs" "$tmp/reloc_$t/lib"
  cp "$tree/demo/bin/.libs/$name$x" "$tmp/reloc_$t/bin/.libs/"
  cp "$tree"/src/libprobe/.libs/*probe* "$tmp/reloc_$t/lib/"
  "$stamp" --template "$templ" --target "$name$x" --exe-path-var PATH --exe-path-dir ../lib \
    --exe-path-dir /usr/local/lib --exe-path-dir /usr/local/bin --lib-path-var "$var" \
    --lib-path-dir ../lib -o "$tmp/reloc_$t/bin/$name$x"
done
nreloc=$tmp/reloc_n/bin/$name
wreloc=$(winpath "$tmp/reloc_w/bin/$name.exe")

# A GUI program (the launch suite's), behind a GUI launcher and, for the
# control, a console one, each stamped with the deliverable's directories.
gprog=$win/tests/launch/gui/.libs/sk_gui_program.exe
[ -f "$gprog" ] || { echo "run.sh: no $gprog" >&2; exit 1; }
mkdir -p "$tmp/gui_w/.libs"
cp "$gprog" "$tmp/gui_w/.libs/"
for s in windows console; do
  "$win/host/bin/sk-launcher" --template "$win/lib/stagekit/sk-launcher-template-windows.exe" \
    --subsystem $s --target sk_gui_program.exe --exe-path-var PATH --exe-path-dir "$win/src/libprobe/.libs" \
    --lib-path-var PATH --lib-path-dir "$win/src/libprobe/.libs" -o "$tmp/gui_w/$s.exe"
done
wgprog=$(winpath "$tmp/gui_w/.libs/sk_gui_program.exe")
wgui=$(winpath "$tmp/gui_w/windows.exe")
wgcon=$(winpath "$tmp/gui_w/console.exe")

# The companion script, dumped beside the native launcher (and removed at the
# end). It is measured only when it really starts the program.
script=$nat/demo/bin/$name.bench.sh
"$nlaunch" --sk-dump-script >"$script"
chmod +x "$script"
dash=$(command -v dash)
bash=$(command -v bash)
script_note=""
if with_args "$dash" "$script" 2>"$tmp/script.err" | grep -q "^probe $name\$"; then
  script_cases="n_dash n_bash"
else
  script_cases=""
  script_note="the dumped script did not start the program ($(wc -l <"$script") lines; $(head -n 1 "$tmp/script.err"))"
fi

cases="w_prog w_floor w_launch w_reloc w_gfloor w_gcon w_gui n_prog n_floor n_exec n_launch n_reloc $script_cases"

# run_case CASE RUNS ROUND: appends RUNS lines "ROUND time-in-ns" of CASE
# to $tmp/CASE. The driver writes to a file, never to a pipe that a wine
# process could keep open. On a loaded machine wine now and then fails to
# start a process at all; such a round of the case is run again, twice at
# most, and counted.
repeats=0
run_case() {
  tries=1
  until drive_case "$1" "$2"; do
    if [ "$tries" -ge 3 ]; then
      echo "run.sh: case $1 failed $tries times" >&2
      exit 1
    fi
    tries=$((tries + 1))
    repeats=$((repeats + 1))
  done
  sed "s/^/$3 /" "$tmp/last" >>"$tmp/$1"
}
drive_case() {
  case $1 in
    w_prog)   with_args on_cpu wine "$wdrive" -n "$2" -p "$wlib" "$wprog" ;;
    w_floor)  with_args on_cpu wine "$wdrive" -n "$2" -p "$wlib" "$wfloor" "$wprog" ;;
    w_launch) with_args on_cpu wine "$wdrive" -n "$2" "$wlaunch" ;;
    w_reloc)  with_args on_cpu wine "$wdrive" -n "$2" "$wreloc" ;;
    w_gfloor) with_args on_cpu wine "$wdrive" -n "$2" "$wfloor" "$wgprog" ;;
    w_gcon)   with_args on_cpu wine "$wdrive" -n "$2" "$wgcon" ;;
    w_gui)    with_args on_cpu wine "$wdrive" -n "$2" "$wgui" ;;
    n_prog)   with_args on_cpu "$ndrive" -n "$2" "$nprog" ;;
    n_floor)  with_args on_cpu "$ndrive" -n "$2" "$nfloor" "$nprog" ;;
    n_exec)   with_args on_cpu "$ndrive" -n "$2" "$nexec" "$nprog" ;;
    n_launch) with_args on_cpu "$ndrive" -n "$2" "$nlaunch" ;;
    n_reloc)  with_args on_cpu "$ndrive" -n "$2" "$nreloc" ;;
    n_dash)   with_args on_cpu "$ndrive" -n "$2" "$dash" "$script" ;;
    n_bash)   with_args on_cpu "$ndrive" -n "$2" "$bash" "$script" ;;
  esac </dev/null >"$tmp/last"
}

echo "run.sh: warming up" >&2
for c in $cases; do
  run_case "$c" 1 0
  rm -f "$tmp/$c"
done
r=0
while [ "$r" -lt "$rounds" ]; do
  printf 'run.sh: round %d of %d\r' $((r + 1)) "$rounds" >&2
  # This round's order: the case list turned left by r places.
  set --
  for c in $cases; do
    set -- "$@" "$c"
  done
  k=$((r % $#))
  while [ "$k" -gt 0 ]; do
    first=$1
    shift
    set -- "$@" "$first"
    k=$((k - 1))
  done
  for c in "$@"; do
    run_case "$c" "$runs" "$r"
  done
  r=$((r + 1))
done
echo >&2

# median_of FILE: the median of the last field of its lines.
median_of() {
  awk '{ print $NF }' "$1" | median
}
# Quartiles, as "q1-q3" in ms.
quartiles() {
  awk '{ print $NF }' "$1" | sort -n | awk '{ v[NR] = $1 } END {
    printf "%.2f-%.2f", v[int((NR + 3) / 4)] / 1e6, v[int((3 * NR + 3) / 4)] / 1e6 }'
}
# paired A B: the median over the rounds of (median of A) / (median of B)
# within each round (lines "ROUND VALUE").
paired() {
  for f in "$1" "$2"; do
    awk '{ print $1 }' "$f" | sort -un | while read -r round; do
      echo "$round $(awk -v r="$round" '$1 == r { print $2 }' "$f" | median)"
    done >"$f.rounds"
  done
  printf '%.3f' "$(awk 'NR == FNR { a[$1] = $2; next } ($1 in a) { print a[$1] / $2 }' \
      "$1.rounds" "$2.rounds" | median)"
}
m_w_launch=$(median_of "$tmp/w_launch")
m_w_floor=$(median_of "$tmp/w_floor")
m_n_launch=$(median_of "$tmp/n_launch")
m_n_floor=$(median_of "$tmp/n_floor")
m_n_exec=$(median_of "$tmp/n_exec")
ms() { awk -v v="$1" 'BEGIN { printf "%.2f", v / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { # verdict VALUE OP LIMIT
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {
    ok = (op == "<=") ? (v <= l) : (v >= l); printf "%s", ok ? "met" : "MISSED" }'
}
row() { # row LABEL CASE [RATIO-TEXT]
  printf '  %-28s %9s ms  %-13s %s\n' "$1" "$(ms "$(median_of "$tmp/$2")")" "($(quartiles "$tmp/$2"))" "${3:-}"
}

n=$((rounds * runs))
echo "Launcher cost: $name, arguments '$args'; $rounds rounds x $runs runs, cases interleaved;"
echo "median and quartiles of $n runs per case, each started by the tree's start-up driver."
if [ "$cpu" = all ]; then
  echo "Any CPU."
elif [ "$started_server" = yes ]; then
  echo "All on CPU $cpu, the wineserver included."
else
  echo "All on CPU $cpu, but not the wineserver, which was already running: wine times scatter more."
fi
if [ "$repeats" -gt 0 ]; then
  echo "($repeats case rounds were repeated after a process failed to start.)"
fi
echo
echo "Windows tree, under wine                     median  (q1-q3 ms)"
wr=$(ratio "$m_w_launch" "$m_w_floor")
row "program alone" w_prog
row "floor -> program" w_floor
row "launcher -> program" w_launch "launcher/floor $wr, paired $(paired "$tmp/w_launch" "$tmp/w_floor") (target <= 1.05: $(verdict "$wr" "<=" 1.05))"
wrr=$(ratio "$(median_of "$tmp/w_reloc")" "$m_w_floor")
row "relocatable -> program" w_reloc "relocatable/floor $wrr, paired $(paired "$tmp/w_reloc" "$tmp/w_floor") (target <= 1.05: $(verdict "$wrr" "<=" 1.05))"
m_w_gfloor=$(median_of "$tmp/w_gfloor")
wgc=$(ratio "$(median_of "$tmp/w_gcon")" "$m_w_gfloor")
wgg=$(ratio "$(median_of "$tmp/w_gui")" "$m_w_gfloor")
row "floor -> GUI program" w_gfloor
row "launcher -> GUI program" w_gcon "launcher/floor $wgc, paired $(paired "$tmp/w_gcon" "$tmp/w_gfloor")"
row "GUI launcher -> GUI program" w_gui "GUI launcher/floor $wgg, paired $(paired "$tmp/w_gui" "$tmp/w_gfloor") (target <= the launcher's $wgc: $(verdict "$wgg" "<=" "$wgc"))"
echo
echo "Native tree (the launcher execs its program: its floor is the exec floor)"
nr=$(ratio "$m_n_launch" "$m_n_exec")
row "program alone" n_prog
row "floor -> program" n_floor
row "exec floor -> program" n_exec "exec floor/floor $(ratio "$m_n_exec" "$m_n_floor"), paired $(paired "$tmp/n_exec" "$tmp/n_floor")"
row "launcher -> program" n_launch "launcher/exec floor $nr, paired $(paired "$tmp/n_launch" "$tmp/n_exec") (target <= 1.05: $(verdict "$nr" "<=" 1.05))"
nrr=$(ratio "$(median_of "$tmp/n_reloc")" "$m_n_exec")
row "relocatable -> program" n_reloc "relocatable/exec floor $nrr, paired $(paired "$tmp/n_reloc" "$tmp/n_exec") (target <= 1.05: $(verdict "$nrr" "<=" 1.05))"
for c in $script_cases; do
  sh_name=${c#n_}
  sr=$(ratio "$(median_of "$tmp/$c")" "$m_n_launch")
  row "script ($sh_name) -> program" "$c" "script/launcher $sr, paired $(paired "$tmp/$c" "$tmp/n_launch") (4 or more expected: $(verdict "$sr" ">=" 4))"
done
if [ -n "$script_note" ]; then
  echo "  script -> program            not measured: $script_note"
fi

echo
echo "Footprint"
echo "  Windows images                  bytes     KiB  imports"
for exe in "$win"/demo/bin/*.exe "$win/bench/sk_bench_floor.exe"; do
  size=$(stat -c %s "$exe")
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { printf "%s ", $3 }')
  note=""
  case $exe in
    */demo/bin/*)
      marker=no
      if grep -q '%%%MAGIC EXE variable%%%' "$exe"; then marker=yes; fi
      note="marker $marker; target < 44 KiB: $(verdict "$size" "<=" 45055)" ;;
  esac
  printf '    %-26s %7d %7.1f  %s %s\n' "$(basename "$exe")" "$size" "$(awk -v s="$size" 'BEGIN { print s / 1024 }')" "$imports" "$note"
done

# Peak memory: the launcher copied beside the holding program (linked
# statically, so its own peak stays below the launcher's), which takes the
# place of its program; the exec floor becomes the same holding program.
# Both are one process from start to end, and the peak that wait4 reports
# for it is the larger of the peak before the exec and the holding
# program's own. The layout of the libraries changes from run to run (ASLR),
# and with it the number of their pages that the kernel maps around each
# page touched.
rss=$tmp/rss
mkdir -p "$rss/.libs"
cp "$nlaunch" "$rss/$name"
cp "$nat/bench/sk_bench_hold_static" "$rss/.libs/$name"
: >"$tmp/peak_launch"
: >"$tmp/peak_exec"
: >"$tmp/peak_hold"
i=0
while [ "$i" -lt 101 ]; do
  with_args on_cpu "$ndrive" -p "$rss/$name" >>"$tmp/peak_launch" </dev/null
  with_args on_cpu "$ndrive" -p "$nexec" "$rss/.libs/$name" >>"$tmp/peak_exec" </dev/null
  with_args on_cpu "$ndrive" -p "$rss/.libs/$name" >>"$tmp/peak_hold" </dev/null
  i=$((i + 1))
done
pl=$(median_of "$tmp/peak_launch")
pe=$(median_of "$tmp/peak_exec")
ph=$(median_of "$tmp/peak_hold")
mr=$(ratio "$pl" "$pe")
echo "  native peak memory, KiB (wait4's ru_maxrss, median of 101)"
printf '    %-32s %7s\n' "launcher -> holding program" "$pl" "exec floor -> holding program" "$pe" "holding program alone" "$ph"
echo "    launcher/exec floor              $mr   (target <= 1.10: $(verdict "$mr" "<=" 1.10))"

# Instructions of the launcher's and the floors' own processes; the program
# is not traced. A process that execs leaves callgrind at the exec without
# a count, so the launcher and the exec floor are measured with their
# program missing: everything up to an exec that fails, then status 127.
instructions() {
  log=$tmp/cg.$$.log
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log.%p" "$@" \
    </dev/null >/dev/null 2>&1 || true
  cat "$log".* | awk '/Collected :/ { print $NF; exit }'
  rm -f "$log".*
}
mkdir -p "$tmp/lone"
cp "$nlaunch" "$tmp/lone/$name"
il=$(with_args instructions "$tmp/lone/$name")
ie=$(with_args instructions "$nexec" "$tmp/lone/.libs/$name")
if_=$(with_args instructions "$nfloor" "$nprog")
echo "  native instructions (callgrind, the process itself)"
printf '    %-26s %9s\n' "launcher (failed exec)" "$il" "exec floor (failed exec)" "$ie" "floor (spawn and wait)" "$if_"
echo "    launcher/exec floor $(ratio "$il" "$ie")"

# Making a launcher. sk-launcher: one call of the build host's tool (the one
# that makes the Windows tree's launchers) for the launcher's data, timed
# over a shell loop. Against it, the least that making a launcher by
# compiling could cost: the tree's own compiler compiling and linking an
# empty program.
stamp_tool=$win/host/bin/sk-launcher
stamp_args="--target $name.exe --exe-path-var PATH --exe-path-dir $win/src/libprobe/.libs
  --exe-path-dir /usr/local/lib --exe-path-dir /usr/local/bin --lib-path-var PATH
  --lib-path-dir $win/src/libprobe/.libs --deplib $win/src/libprobe/libprobe.skl
  --deplib-base $win/demo/bin --template $win/lib/stagekit/sk-launcher-template-windows.exe"
now_ns() { date +%s%N; }
stamp_calls=500
t0=$(now_ns)
# One shell on the CPU runs them all: no taskset start inside the loop.
# The loop is the inner shell's own text, expanded there, not here.
# shellcheck disable=SC2016
on_cpu sh -c 'i=0; while [ $i -lt "$1" ]; do "$2" $3 -o "$4" || exit 1; i=$((i + 1)); done' \
  sh "$stamp_calls" "$stamp_tool" "$stamp_args" "$tmp/stamped.exe"
t1=$(now_ns)
stamp_ns=$(((t1 - t0) / stamp_calls))
cmp -s "$tmp/stamped.exe" "$win/demo/bin/$name.exe" || echo "run.sh: the stamped launcher differs from the deliverable" >&2

# The compiler as CMake found it (the toolchain file names it, not the cache).
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$win"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
[ -x "$cxx" ] || { echo "run.sh: no C++ compiler found in $win/CMakeFiles" >&2; exit 1; }
printf 'int main() { return 0; }\n' >"$tmp/empty.cpp"
route_runs=9
: >"$tmp/route"
i=0
while [ $i -lt $route_runs ]; do
  t0=$(now_ns)
  on_cpu "$cxx" -Os -o "$tmp/empty.exe" "$tmp/empty.cpp"
  t1=$(now_ns)
  echo "0 $((t1 - t0))" >>"$tmp/route"
  i=$((i + 1))
done
route_ns=$(median_of "$tmp/route")
echo
echo "Making a launcher ($name, Windows tree)"
printf '  %-28s %9s ms  (mean of %d calls)\n' "sk-launcher" "$(ms "$stamp_ns")" "$stamp_calls"
printf '  %-28s %9s ms  (median of %d runs)\n' "compile an empty program" "$(ms "$route_ns")" "$route_runs"
rr=$(ratio "$route_ns" "$stamp_ns")
echo "  empty compile/sk-launcher $rr (for scale: no compiled route can cost less)"
