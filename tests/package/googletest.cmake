# cmake -DWORK=<scratch> -DGOOGLETEST=<its sources> -DCONSUMERS=<tests/consumers>
#       -DGENERATOR=<gen> [-DWINEPREFIX=<dir>] [-DJOBS=<n>]
#       [-DSTEP_DIR=<name>] -P googletest.cmake
#
# A real project as it is, with the opt-in alone: GoogleTest's own sources
# (Debian's googletest package) built as DLLs with their own C++ tests, cross
# with the installed toolchain file's SK_LAUNCH_ALL, natively with
# CMAKE_PROJECT_TOP_LEVEL_INCLUDES and no build RPATH. Its tests name the
# programs' own files ($<TARGET_FILE>): each passes through the launcher,
# and each program fails with the emulator alone. Then the GoogleTest
# installed, and a project that links it and discovers its tests when it is
# built (gtest_discover_tests), with the opt-in too.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
if(NOT STEP_DIR)
  set(STEP_DIR googletest)
endif()
set(build "${WORK}/${STEP_DIR}/build")
set(installed "${WORK}/${STEP_DIR}/installed")
file(REMOVE_RECURSE "${build}" "${installed}")
if(WINEPREFIX)
  empty_home("${WORK}/${STEP_DIR}/home")
  set(opt_in -DSK_LAUNCH_ALL=ON ${cross_args})
else()
  set(opt_in "-DCMAKE_PROJECT_TOP_LEVEL_INCLUDES=${package_dir}/StagekitLaunchAll.cmake"
      -DCMAKE_SKIP_BUILD_RPATH=ON)
endif()
# Its jobs are the test's PROCESSORS, which ctest -j counts.
set(cores 4)
if(JOBS)
  set(cores ${JOBS})
endif()
run("configuring GoogleTest" 60 COMMAND "${CMAKE_COMMAND}" -S "${GOOGLETEST}" -B "${build}"
    -G "${GENERATOR}" ${opt_in} -DBUILD_SHARED_LIBS=ON -DBUILD_GMOCK=OFF
    -Dgtest_build_tests=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python=ON
    STATUS rc OUTPUT out ERROR err)
# No warning of the opt-in's (CMake 4 has its own, of GoogleTest's old
# minimum version).
if(NOT rc EQUAL 0 OR err MATCHES "StagekitLaunch|StagekitLauncher/|CMP0087")
  message(FATAL_ERROR "configuring GoogleTest: status ${rc}, no warning of the package's expected:\n${out}${err}")
endif()
run("building GoogleTest" 240 COMMAND "${CMAKE_COMMAND}" --build "${build}" -j ${cores})
run("GoogleTest's tests" 240 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -j ${cores}
    --output-on-failure --no-tests=error --timeout 120 STATUS rc OUTPUT out ERROR err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "GoogleTest's tests failed through their launchers:\n${out}${err}")
endif()
string(REGEX MATCH "tests passed, 0 tests failed out of ([0-9]+)" passed "${out}")
set(count ${CMAKE_MATCH_1})

# Each test's program, with the emulator alone (natively, alone): it fails.
run("ctest --show-only" 20 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" --show-only=json-v1
    STATUS rc OUTPUT json ERROR err)
string(JSON tests GET "${json}" tests)
string(JSON n LENGTH "${tests}")
math(EXPR last "${n} - 1")
set(alone 0)
foreach(i RANGE ${last})
  string(JSON words GET "${tests}" ${i} command)
  string(JSON length LENGTH "${words}")
  # The program is the first word after sk-run's "--".
  set(program "")
  math(EXPR end "${length} - 1")
  foreach(j RANGE ${end})
    string(JSON word GET "${words}" ${j})
    if(word MATCHES "/[.]libs/[^/]+$")
      set(program "${word}")
      break()
    endif()
  endforeach()
  if(NOT program)
    message(FATAL_ERROR "test ${i} runs no program of .libs: ${words}")
  endif()
  run("${program} alone" 20 COMMAND ${emulator} "${program}" --gtest_list_tests
      STATUS rc OUTPUT out ERROR err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${program} ran with the emulator alone, without its launcher")
  endif()
  math(EXPR alone "${alone} + 1")
endforeach()

# GoogleTest installed (with its DLLs, cross), then a project on it whose
# tests are discovered when it is built.
run("installing GoogleTest" 60 COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${installed}")
set(discover "${WORK}/${STEP_DIR}/discover")
file(REMOVE_RECURSE "${discover}")
run("configuring the discovering project" 60 COMMAND "${CMAKE_COMMAND}" -S "${CONSUMERS}/discover"
    -B "${discover}" -G "${GENERATOR}" ${opt_in} "-DCMAKE_PREFIX_PATH=${installed}")
run("building the discovering project" 120 COMMAND "${CMAKE_COMMAND}" --build "${discover}")
run("the discovered tests" 60 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${discover}" --output-on-failure
    --no-tests=error STATUS rc OUTPUT out ERROR err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Discovered.First" OR NOT out MATCHES "Discovered.Second"
   OR NOT out MATCHES "tests passed, 0 tests failed out of 2")
  message(FATAL_ERROR "the discovered tests: status ${rc}\n${out}${err}")
endif()
if(WINEPREFIX)
  check_home("${WORK}/${STEP_DIR}/home")
endif()
message(STATUS "${GENERATOR}: GoogleTest's ${count} tests passed through their launchers, "
    "${alone} programs failed alone; 2 tests discovered at build time")
