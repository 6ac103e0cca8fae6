#!/bin/sh
# bench/scale.sh [-n PROGRAMS] [-r ROUNDS] [-j JOBS] [-G GENERATOR] [-t native|windows] [-T TREE]
#                [-R link|stub] [-s] [-a]
#
# What sk_add_launcher's PROGRAM form costs at the scale of a test suite.
# A project of PROGRAMS programs (default 100), each linking one shared
# library (a DLL in the Windows case) of its own, is configured and built
# from nothing against this tree's installed package, without launchers and
# with one sk_add_launcher(runK PROGRAM progK) each; once more with
# launchers, the programs built first and the launchers after, apart; then
# built again with a byte of the template changed (every launcher stamped
# again, nothing else); then PROGRAMS direct sk-launcher runs from a shell
# loop: ROUNDS rounds (default 3) of the five. Shown: the median CPU (user
# + system, of every process) and wall time of each, the configure step's
# alone, and what one launcher adds against one direct run: from nothing
# (the difference of two whole builds, which the scatter of their compiles
# blurs), from nothing by its parts (its share of the configure step and of
# the build of the launchers alone, less a build with nothing to do), and
# stamped again. A build with nothing to do is timed too, without launchers
# and with them: on every edit-build-test cycle a user pays what each
# launcher adds to it.
#
#   -t windows   cross-compiled with the installed mingw-w64 toolchain file
#                from the Windows tree (default: native, the native tree)
#   -T TREE      the build tree installed (default build/<-t>)
#   -G           the CMake generator (default: Ninja, then Unix Makefiles,
#                CMake's default on Linux, each measured in turn)
#   -R ROUTE     SK_LAUNCHER_ROUTE, a route forced (default: the generator's)
#                link: one sk-launcher --link per launcher target in all;
#                stub: the launchers written over a linked stub, as a
#                generator without linker launchers makes them (Visual
#                Studio, Xcode)
#   -s           -R stub
#   -a           the opt-in instead (StagekitLaunchAll.cmake): a project of
#                the same programs that knows nothing of launchers, with a
#                test for each (add_test(COMMAND progK)), configured from
#                nothing without the opt-in and with it (natively through
#                CMAKE_PROJECT_TOP_LEVEL_INCLUDES, with -t windows the
#                toolchain file's SK_LAUNCH_ALL=ON), built, built with
#                nothing to do, and its tests run by ctest -j 1 (with -t
#                windows under wine, in a copy of the tree's wine prefix
#                kept warm by wine-run). Without the opt-in each test runs
#                its program alone (under wine by the emulator alone),
#                which finds its library as it is: natively by its RPATH,
#                on Windows beside it; with it, its launcher starts it.
#                For scale, the tests of a third tree start the floor
#                (bench/sk_bench_floor.exe, natively sk_bench_exec_floor)
#                with the program. ROUNDS rounds of the two; shown: the
#                medians and what the opt-in adds a program, against the
#                goals. Under wine the CPU leaves out the wineserver's.
#
# Not part of test.sh; needs the tree built (./build.sh).
set -eu
cd "$(dirname "$0")/.."
root=$PWD

programs=100
rounds=3
jobs=8
generator=
kind=native
tree=
route=
opt_in=
while getopts n:r:j:G:t:T:R:sa opt; do
  case $opt in
    n) programs=$OPTARG ;;
    r) rounds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    G) generator=$OPTARG ;;
    t) kind=$OPTARG ;;
    T) tree=$(cd "$OPTARG" && pwd) ;;
    R) route=$OPTARG ;;
    s) route=stub ;;
    a) opt_in=1 ;;
    *) echo "usage: bench/scale.sh [-n PROGRAMS] [-r ROUNDS] [-j JOBS] [-G GENERATOR] [-t native|windows] [-T TREE] [-R link|stub] [-s] [-a]" >&2; exit 2 ;;
  esac
done
# Both generators, one after the other, each its own run of this script.
if [ -z "$generator" ]; then
  for generator in Ninja "Unix Makefiles"; do
    sh "$root/bench/scale.sh" -n "$programs" -r "$rounds" -j "$jobs" -G "$generator" -t "$kind" ${tree:+-T "$tree"} \
        ${route:+-R "$route"} ${opt_in:+-a}
    [ "$generator" = Ninja ] && echo
  done
  exit 0
fi
tree=${tree:-$root/build/$kind}
[ -f "$tree/CMakeCache.txt" ] || ./build.sh
cmake --build "$tree" >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
cmake --install "$tree" --prefix "$tmp/prefix" >/dev/null
toolchain=
suffix=
if [ "$kind" = windows ]; then
  toolchain=-DCMAKE_TOOLCHAIN_FILE=$tmp/prefix/lib/cmake/StagekitLauncher/mingw-w64-x86_64.cmake
  suffix=.exe
fi

# The project: WITH_LAUNCHERS chooses.
src=$tmp/src
mkdir -p "$src"
cat >"$src/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.21)
project(scale C)
find_package(StagekitLauncher REQUIRED)
foreach(i RANGE 1 $programs)
  file(CONFIGURE OUTPUT lib\${i}.c CONTENT "int lib\${i}(void) { return \${i}; }\n")
  file(CONFIGURE OUTPUT prog\${i}.c CONTENT "int lib\${i}(void);\nint main(void) { return lib\${i}() != \${i}; }\n")
  add_library(lib\${i} SHARED \${CMAKE_CURRENT_BINARY_DIR}/lib\${i}.c)
  add_executable(prog\${i} \${CMAKE_CURRENT_BINARY_DIR}/prog\${i}.c)
  target_link_libraries(prog\${i} PRIVATE lib\${i})
  if(WITH_LAUNCHERS)
    sk_add_launcher(run\${i} PROGRAM prog\${i} OUTPUT_DIRECTORY bin)
  endif()
endforeach()
EOF

# cpu_wall COMMAND...: runs it, its output in $tmp/out; sets cpu and wall
# (seconds) from GNU time.
cpu_wall() {
  /usr/bin/time -f '%U %S %e' -o "$tmp/time" "$@" >"$tmp/out" 2>&1 || {
    cat "$tmp/out" >&2
    exit 1
  }
  read -r user sys wall <"$tmp/time"
  cpu=$(echo "$user + $sys" | bc)
}
# shellcheck source=bench/stats.sh
. "$root/bench/stats.sh"

# The opt-in's rounds, and nothing else.
if [ -n "$opt_in" ]; then
  plain=$tmp/plain
  mkdir -p "$plain"
  cat >"$plain/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.21)
project(scale C)
enable_testing()
foreach(i RANGE 1 $programs)
  file(CONFIGURE OUTPUT lib\${i}.c CONTENT "int lib\${i}(void) { return \${i}; }\n")
  file(CONFIGURE OUTPUT prog\${i}.c CONTENT "int lib\${i}(void);\nint main(void) { return lib\${i}() != \${i}; }\n")
  add_library(lib\${i} SHARED \${CMAKE_CURRENT_BINARY_DIR}/lib\${i}.c)
  add_executable(prog\${i} \${CMAKE_CURRENT_BINARY_DIR}/prog\${i}.c)
  target_link_libraries(prog\${i} PRIVATE lib\${i})
  if(FLOOR)
    add_test(NAME t\${i} COMMAND \${FLOOR} \${FLOOR_DRIVE}\$<TARGET_FILE:prog\${i}>)
  else()
    add_test(NAME t\${i} COMMAND prog\${i})
  endif()
endforeach()
CMAKE
  with_arg=-DCMAKE_PROJECT_TOP_LEVEL_INCLUDES=$tmp/prefix/lib/cmake/StagekitLauncher/StagekitLaunchAll.cmake
  wine_arg=
  # The floor in the launcher's place, for scale: the tree's spawn and
  # wait and nothing more under wine, natively its exec and nothing more
  # (the native launcher execs its program). Each test starts it without
  # the opt-in, with the program's file, under wine named on drive Z:
  # (the build host's root), as a Windows program takes it.
  floor="$tree/bench/sk_bench_exec_floor"
  floor_drive=
  if [ "$kind" = windows ]; then
    with_arg=-DSK_LAUNCH_ALL=ON
    floor="$tmp/prefix/lib/cmake/StagekitLauncher/wine-run;$tmp/wineprefix;$tree/bench/sk_bench_floor.exe"
    floor_drive=Z:
    # A prefix of the bench's own, copied from the tree's (which may be in
    # use: a temporary file of wine's may go between the listing and the
    # read), so that the server this stops at the end is its own.
    wineprefix=$tmp/wineprefix
    wine_arg=-DSK_WINEPREFIX=$wineprefix
    mkdir -p "$wineprefix"
    tar -C "$tree/wineprefix" --ignore-failed-read -cf - . 2>/dev/null | tar -C "$wineprefix" -xf -
    stop_server() {
      WINEPREFIX=$wineprefix wineserver -k 2>/dev/null || true
      WINEPREFIX=$wineprefix wineserver -w 2>/dev/null || true
    }
    trap 'stop_server; rm -rf "$tmp"' EXIT
    # None of the copy's yet: its first start boots it, as wine-run does.
    stop_server
  fi
  # least FILE: the least of its numbers.
  least() { sort -n "$1" | head -n 1; }
  # optin_build WITH: the project configured and built from nothing in
  # $tmp/WITH, then built three times with nothing to do; appends to
  # $tmp/WITH.<measure> the configure's CPU and wall time (cfg), the
  # build's alone (build), the two (whole), and the least of the three
  # builds with nothing to do (noop).
  optin_build() {
    dir=$tmp/$1
    rm -rf "$dir"
    arg=
    [ "$1" = with ] && arg=$with_arg
    # shellcheck disable=SC2086 # the toolchain's option, or none
    cpu_wall cmake -S "$plain" -B "$dir" -G "$generator" $toolchain ${wine_arg:+"$wine_arg"} ${arg:+"$arg"}
    echo "$cpu" >>"$tmp/$1.cfg"
    echo "$wall" >>"$tmp/$1.cfg_wall"
    c=$cpu w=$wall
    cpu_wall cmake --build "$dir" -j "$jobs"
    echo "$cpu" >>"$tmp/$1.build"
    echo "$wall" >>"$tmp/$1.build_wall"
    echo "$c + $cpu" | bc >>"$tmp/$1.whole"
    echo "$w + $wall" | bc >>"$tmp/$1.whole_wall"
    : >"$tmp/noop" && : >"$tmp/noop_wall"
    for _ in 1 2 3; do
      cpu_wall cmake --build "$dir" -j "$jobs"
      echo "$cpu" >>"$tmp/noop"
      echo "$wall" >>"$tmp/noop_wall"
    done
    least "$tmp/noop" >>"$tmp/$1.noop"
    least "$tmp/noop_wall" >>"$tmp/$1.noop_wall"
  }
  # optin_ctest WITH [CPU]: the tests run one at a time; every one must
  # pass. With CPU (under wine), ctest and the prefix's server and
  # services on that CPU alone, as bench/run.sh times its starts: wake-ups
  # across CPUs, above all between wine processes and their server,
  # scatter the times of a busy machine.
  optin_ctest() {
    measure=ctest pin=
    if [ -n "${2-}" ]; then measure=ctest1 pin="taskset -c $2"; fi
    if [ "$kind" = windows ]; then
      # A server of its own for each run, warm before it, as a user's
      # second run of the suite finds it.
      stop_server
      # shellcheck disable=SC2086 # the command and its words, or none
      $pin "$tmp/prefix/lib/cmake/StagekitLauncher/wine-run" "$wineprefix" cmd /c exit >/dev/null 2>&1 || true
    fi
    # shellcheck disable=SC2086
    cpu_wall $pin ctest --test-dir "$tmp/$1" -j 1
    grep -q '100% tests passed' "$tmp/out" || { cat "$tmp/out" >&2; exit 1; }
    echo "$cpu" >>"$tmp/$1.$measure"
    echo "$wall" >>"$tmp/$1.${measure}_wall"
  }
  # The floor's tree is built once; only its tests are timed.
  ways="without with"
  if [ -f "${floor##*;}" ]; then
    # shellcheck disable=SC2086
    cpu_wall cmake -S "$plain" -B "$tmp/floor" -G "$generator" $toolchain ${wine_arg:+"$wine_arg"} \
        "-DFLOOR=$floor" -DFLOOR_DRIVE=$floor_drive
    cpu_wall cmake --build "$tmp/floor" -j "$jobs"
    ways="without with floor"
  fi
  load_before=$(uptime | sed 's/.*load average: //')
  i=0
  while [ $i -lt "$rounds" ]; do
    # Each round both ways, the first of them in turn, so that a drift of
    # a busy machine falls on the two alike.
    if [ $((i % 2)) -eq 0 ]; then order="without with"; else order="with without"; fi
    for w in $order; do optin_build "$w"; done
    # The tests of the floor's tree too, each way's place turning by one
    # from round to round.
    # shellcheck disable=SC2086 # the ways
    set -- $ways
    shift $((i % $#))
    # shellcheck disable=SC2086
    order=$(echo "$* $ways" | cut -d' ' -f1-"$(echo "$ways" | wc -w)")
    for w in $order; do optin_ctest "$w"; done
    if [ "$kind" = windows ]; then
      for w in $order; do optin_ctest "$w" "$(($(nproc) - 1))"; done
    fi
    i=$((i + 1))
  done
  # The opt-in made the launchers; without it there is none.
  if [ ! -f "$tmp/with/prog1$suffix" ] || [ ! -f "$tmp/with/.libs/prog1$suffix" ] || [ -e "$tmp/without/.libs" ]; then
    echo "scale.sh: the opt-in made no launcher prog1$suffix, or a launcher was made without it" >&2
    exit 1
  fi
  load_after=$(uptime | sed 's/.*load average: //')
  echo "$programs programs, $kind, $generator, -j $jobs, the opt-in against the same project without it,"
  echo "medians of $rounds rounds (load average $load_before before, $load_after after):"
  printf '  %-34s %15s %15s %17s\n' "" "without" "with" "added a program"
  printf '  %-34s %7s %7s %7s %7s %8s %8s\n' "" "CPU s" "wall s" "CPU s" "wall s" "CPU ms" "wall ms"
  # row LABEL MEASURE: the medians of both and the difference a program.
  row() {
    a=$(median <"$tmp/without.$2") aw=$(median <"$tmp/without.$2_wall")
    b=$(median <"$tmp/with.$2") bw=$(median <"$tmp/with.$2_wall")
    awk -v l="$1" -v a="$a" -v aw="$aw" -v b="$b" -v bw="$bw" -v n="$programs" 'BEGIN {
      printf "  %-34s %7.2f %7.2f %7.2f %7.2f %8.2f %8.2f\n", l, a, aw, b, bw, (b - a) / n * 1000, (bw - aw) / n * 1000 }'
  }
  row "configure" cfg
  row "build (after the configure)" build
  row "from nothing (configure and build)" whole
  row "nothing to do (least of 3)" noop
  row "ctest -j 1, $programs tests" ctest
  [ "$kind" = windows ] && row "the same, on one CPU" ctest1
  # pairs MEASURE: round by round, what the opt-in adds a program (wall).
  pairs() {
    paste "$tmp/without.$1" "$tmp/with.$1" |
      awk -v n="$programs" '{ printf "%s%.2f", (NR > 1 ? ", " : ""), ($2 - $1) / n * 1000 } END { print "" }'
  }
  # floor_row LABEL MEASURE: the floor's tests against both ways, a test.
  floor_row() {
    awk -v l="$1" -v a="$(median <"$tmp/without.$2_wall")" -v b="$(median <"$tmp/with.$2_wall")" \
        -v f="$(median <"$tmp/floor.$2_wall")" -v n="$programs" 'BEGIN {
      printf "    %-32s %7.2f %16.2f %18.2f\n", l, f, (f - a) / n * 1000, (b - f) / n * 1000 }'
  }
  if [ -f "$tmp/floor.ctest_wall" ]; then
    echo "  the floor ($(basename "${floor##*;}")) in the launcher's place, ctest -j 1:"
    printf '    %-32s %7s %16s %18s\n' "" "wall s" "added, ms/test" "with - floor, ms"
    floor_row "on all CPUs" ctest
    [ "$kind" = windows ] && floor_row "on one CPU" ctest1
  fi
  echo "  round by round, added a program, ms:"
  echo "    configure, CPU:        $(pairs cfg)"
  echo "    ctest -j 1, wall:      $(pairs ctest_wall)"
  [ "$kind" = windows ] && echo "    on one CPU, wall:      $(pairs ctest1_wall)"
  echo "    nothing to do, wall:   $(pairs noop_wall)"
  # The build's wall time, with against without, within each round: the
  # compiles' wall time moves with the machine's load by more than that.
  paste "$tmp/without.build_wall" "$tmp/with.build_wall" | awk '{ print $2 / $1 }' >"$tmp/build_ratio"
  echo "    build, wall, times:    $(awk '{ printf "%s%.3f", (NR > 1 ? ", " : ""), $1 } END { print "" }' \
      "$tmp/build_ratio") (median $(printf %.3f "$(median <"$tmp/build_ratio")"))"
  echo "  goals:"
  # verdict TEXT OK: one line, met or MISSED.
  verdict() {
    if [ "$2" = 1 ]; then printf '    %-72s met\n' "$1"; else printf '    %-72s MISSED\n' "$1"; fi
  }
  ok() { awk "BEGIN { print ($1) ? 1 : 0 }"; }
  n=$programs
  a=$(median <"$tmp/without.cfg") b=$(median <"$tmp/with.cfg")
  aw=$(median <"$tmp/without.cfg_wall") bw=$(median <"$tmp/with.cfg_wall")
  verdict "configure: at most 2 ms a program, CPU and wall" "$(ok "($b - $a) / $n * 1000 <= 2 && ($bw - $aw) / $n * 1000 <= 2")"
  # The build from nothing, after its configure (which has a goal of its
  # own): its CPU, and its wall time within each round, which the machine's
  # drift from round to round moves less.
  a=$(median <"$tmp/without.build") b=$(median <"$tmp/with.build") r=$(median <"$tmp/build_ratio")
  verdict "$(awk -v a="$a" -v b="$b" -v r="$r" 'BEGIN {
      printf "build from nothing: within 5%% (CPU %.3f, wall %.3f times)", b / a, r }')" \
      "$(ok "$b <= 1.05 * $a && $r <= 1.05")"
  # The same, for a build with nothing to do: the difference within the
  # scatter of the rounds without the opt-in, in CPU and wall time.
  a=$(median <"$tmp/without.noop") b=$(median <"$tmp/with.noop")
  aw=$(median <"$tmp/without.noop_wall") bw=$(median <"$tmp/with.noop_wall")
  lo=$(printf %.2f "$(least "$tmp/without.noop")") hi=$(printf %.2f "$(sort -n "$tmp/without.noop" | tail -n 1)")
  low=$(printf %.2f "$(least "$tmp/without.noop_wall")")
  hiw=$(printf %.2f "$(sort -n "$tmp/without.noop_wall" | tail -n 1)")
  verdict "nothing to do: the same (within the rounds' $lo-$hi s CPU, $low-$hiw s wall)" \
      "$(ok "$b - $a <= $hi - $lo + 0.01 && $bw - $aw <= $hiw - $low + 0.01")"
  a=$(median <"$tmp/without.ctest_wall") b=$(median <"$tmp/with.ctest_wall")
  verdict "ctest -j 1: at most 20 ms a test, wall" "$(ok "($b - $a) / $n * 1000 <= 20")"
  if [ "$kind" = windows ]; then
    a=$(median <"$tmp/without.ctest1_wall") b=$(median <"$tmp/with.ctest1_wall")
    verdict "ctest -j 1 on one CPU: at most 20 ms a test, wall" "$(ok "($b - $a) / $n * 1000 <= 20")"
  fi
  exit 0
fi

# build WITH [parts]: configure and build from nothing, once; cfg is the
# CPU of the configure and generate step alone, noop and noop_wall those
# of a build with nothing to do after it (the least of three each). With parts the programs are
# built first and the rest after, timed apart: own is the CPU of the build
# of the launchers alone, less that of a build with nothing to do, since
# the compiles of two builds from nothing differ by more than all the
# launchers cost.
# The rest, with the Makefiles' own route: the target that makes the
# launchers, since make's visit of every target of the project, some 4 s of
# CPU here, scatters by more than the launchers cost.
rest_target=
case $route,$generator in ,*Makefiles*) rest_target="--target sk_launchers" ;; esac
progs=$(i=1; while [ $i -le "$programs" ]; do printf ' prog%d' $i; i=$((i + 1)); done)
build() {
  rm -rf "$tmp/build"
  # shellcheck disable=SC2086
  cpu_wall cmake -S "$src" -B "$tmp/build" -G "$generator" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
      -DWITH_LAUNCHERS="$1" -DSK_LAUNCHER_ROUTE="$route" $toolchain
  cfg=$cpu cfg_wall=$wall
  if [ "${2-}" = parts ]; then
    # shellcheck disable=SC2086
    cpu_wall cmake --build "$tmp/build" -j "$jobs" --target $progs
    # shellcheck disable=SC2086
    cpu_wall cmake --build "$tmp/build" -j "$jobs" $rest_target
    rest=$cpu
    # shellcheck disable=SC2086
    cpu_wall cmake --build "$tmp/build" -j "$jobs" $rest_target
    own=$(echo "$rest - $cpu" | bc)
    return
  fi
  cpu_wall cmake --build "$tmp/build" -j "$jobs"
  whole=$(echo "$cfg + $cpu" | bc)
  whole_wall=$(echo "$cfg_wall + $wall" | bc)
  # The least of three: make's visit of every target scatters by more than
  # the launchers add to it.
  noop='' noop_wall=''
  for _ in 1 2 3; do
    cpu_wall cmake --build "$tmp/build" -j "$jobs"
    if [ -z "$noop" ] || [ "$(echo "$cpu < $noop" | bc)" = 1 ]; then noop=$cpu; fi
    if [ -z "$noop_wall" ] || [ "$(echo "$wall < $noop_wall" | bc)" = 1 ]; then noop_wall=$wall; fi
  done
  cpu=$whole wall=$whole_wall
}

: >"$tmp/without"
: >"$tmp/cfg_without"
: >"$tmp/cfg_with"
: >"$tmp/with"
: >"$tmp/with_wall"
: >"$tmp/without_wall"
: >"$tmp/restamp"
: >"$tmp/direct_cpu"
: >"$tmp/own"
: >"$tmp/noop_without"
: >"$tmp/noop_with"
: >"$tmp/noop_wall_without"
: >"$tmp/noop_wall_with"
# The same number of direct runs, each writing a launcher and its script.
template=$(ls "$tmp/prefix/lib/stagekit/"sk-launcher-template-*)
cat >"$tmp/direct.sh" <<'EOF'
i=0
while [ $i -lt "$1" ]; do
  i=$((i + 1))
  "$2" --target "prog$i$4" --lib-path-var PATH --lib-path-dir ../lib$i \
      --template "$3" --script "$5/run$i.sh" -o "$5/run$i$4"
done
EOF
mkdir -p "$tmp/direct"
cp "$template" "$tmp/template.orig"
cp "$template" "$tmp/template.alt"
# Byte 10: the ELF header's padding, a field of the DOS header that Windows
# reads no more.
printf '\001' | dd of="$tmp/template.alt" bs=1 seek=10 conv=notrunc 2>/dev/null
# Each round runs every case once, so that a busy machine's drift falls on
# all of them alike.
i=0
while [ $i -lt "$rounds" ]; do
  build OFF
  echo "$cpu" >>"$tmp/without"
  echo "$cfg" >>"$tmp/cfg_without"
  echo "$wall" >>"$tmp/without_wall"
  echo "$noop" >>"$tmp/noop_without"
  echo "$noop_wall" >>"$tmp/noop_wall_without"
  build ON parts
  echo "$own" >>"$tmp/own"
  echo "$cfg" >>"$tmp/cfg_with"
  build ON
  echo "$cpu" >>"$tmp/with"
  echo "$cfg" >>"$tmp/cfg_with"
  echo "$wall" >>"$tmp/with_wall"
  echo "$noop" >>"$tmp/noop_with"
  echo "$noop_wall" >>"$tmp/noop_wall_with"
  # Every launcher stamped again, and nothing else: the build's own part.
  # A template whose bytes changed (one unused header byte, in turn),
  # since a launcher whose bytes would stay the same is left as it is.
  if [ $((i % 2)) -eq 0 ]; then cp "$tmp/template.alt" "$template"; else cp "$tmp/template.orig" "$template"; fi
  cpu_wall cmake --build "$tmp/build" -j "$jobs"
  echo "$cpu" >>"$tmp/restamp"
  cpu_wall sh "$tmp/direct.sh" "$programs" "$tmp/prefix/bin/sk-launcher" "$template" "$suffix" "$tmp/direct"
  echo "$cpu" >>"$tmp/direct_cpu"
  i=$((i + 1))
done
# The launchers were made: each file is one.
if [ ! -f "$tmp/build/bin/prog1$suffix" ] || [ ! -f "$tmp/build/bin/.libs/prog1$suffix" ]; then
  echo "scale.sh: no launcher bin/prog1$suffix" >&2
  exit 1
fi

without=$(median <"$tmp/without")
with=$(median <"$tmp/with")
without_wall=$(median <"$tmp/without_wall")
with_wall=$(median <"$tmp/with_wall")
direct=$(median <"$tmp/direct_cpu")
restamp=$(median <"$tmp/restamp")
case $route,$generator in
  stub,*) how="a stub, then sk-launcher --link" ;;
  link,*) how="sk-launcher --link each, every launcher target in all" ;;
  *,Ninja*) how="one sk-launcher --link-each a directory" ;;
  *,*Makefiles*) how="one target a directory, a rule a launcher" ;;
  *) how="sk-launcher --link each" ;;
esac
echo "$programs programs, $kind, $generator, -j $jobs, $how, medians of $rounds, configured and built from nothing:"
printf '  %-30s %8s %8s\n' "" "CPU s" "wall s"
printf '  %-30s %8s %8s\n' "without launchers" "$without" "$without_wall"
printf '  %-30s %8s %8s\n' "with a launcher each" "$with" "$with_wall"
printf '  %-30s %8s\n' "configure alone, without" "$(median <"$tmp/cfg_without")"
printf '  %-30s %8s\n' "configure alone, with" "$(median <"$tmp/cfg_with")"
printf '  %-30s %8s\n' "the launchers' build alone" "$(median <"$tmp/own")"
printf '  %-30s %8s %8s\n' "nothing to do, without" "$(median <"$tmp/noop_without")" \
    "$(median <"$tmp/noop_wall_without")"
printf '  %-30s %8s %8s\n' "nothing to do, with" "$(median <"$tmp/noop_with")" \
    "$(median <"$tmp/noop_wall_with")"
printf '  %-30s %8s\n' "all stamped again" "$restamp"
printf '  %-30s %8s\n' "$programs direct sk-launcher runs" "$direct"
awk -v a="$without" -v b="$with" -v d="$direct" -v r="$restamp" -v z="$(median <"$tmp/noop_with")" \
    -v n="$programs" 'BEGIN {
  r -= z
  per = (b - a) / n * 1000; one = d / n * 1000; again = r / n * 1000
  printf "  one direct run costs %.1f ms; one launcher adds, in CPU,\n", one
  printf "    stamped again (less a build with nothing to do):  %5.1f ms, %4.1f times\n", again, (one > 0 ? again / one : 0)
  printf "    from nothing, the difference of the two builds:   %5.1f ms, %4.1f times a direct run\n", per, (one > 0 ? per / one : 0)
}'
awk -v a="$(median <"$tmp/noop_without")" -v b="$(median <"$tmp/noop_with")" \
    -v aw="$(median <"$tmp/noop_wall_without")" -v bw="$(median <"$tmp/noop_wall_with")" -v n="$programs" 'BEGIN {
  printf "    on a build with nothing to do:                    %5.2f ms, wall %.2f ms\n", (b - a) / n * 1000, (bw - aw) / n * 1000
}'
# spread FILE: the lowest, the highest and the median of its numbers.
spread() {
  printf '%.1f to %.1f, median %.1f' "$(sort -n "$1" | head -n 1)" "$(sort -n "$1" | tail -n 1)" \
      "$(median <"$1")"
}
# The same, round by round: each round's two builds against its direct runs.
paste "$tmp/without" "$tmp/with" "$tmp/direct_cpu" |
  awk '{ print ($3 > 0 ? ($2 - $1) / $3 : 0) }' >"$tmp/whole_ratio"
echo "      round by round: $(spread "$tmp/whole_ratio") times a direct run"
# A launcher's part of a build from nothing, apart from the compiles: its
# share of the configure step and of the build of the launchers alone (the
# programs built first), each round against that round's direct runs.
# Two configure steps with launchers a round, one without.
awk 'NR % 2 { a = $1; next } { print (a + $1) / 2 }' "$tmp/cfg_with" >"$tmp/cfg_with_mean"
paste "$tmp/cfg_without" "$tmp/cfg_with_mean" "$tmp/own" "$tmp/direct_cpu" >"$tmp/parts"
awk '{ print ($4 > 0 ? (($2 - $1) + $3) / $4 : 0) }' "$tmp/parts" >"$tmp/parts_ratio"
echo "    from nothing, by its parts (its configure share and its share of"
echo "    the build of the launchers alone), each round, ms/ms of a direct run:"
awk -v n="$programs" '{ printf "%s%.1f/%.1f", (NR > 1 ? ", " : "      "), (($2 - $1) + $3) / n * 1000, $4 / n * 1000 }
    END { print "" }' "$tmp/parts"
echo "      times a direct run: $(spread "$tmp/parts_ratio")"
