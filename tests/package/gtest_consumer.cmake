# cmake -DWORK=<scratch> -DCONSUMERS=<tests/consumers> -DGENERATOR=<gen>
#       -DSTEP_DIR=<name of its scratch directory> [-DWINEPREFIX=<dir>]
#       -P gtest_consumer.cmake
#
# The GoogleTest consumer, copied out of the source tree: its launcher's
# directory has no C link rule, and gtest_discover_tests on the launcher's
# target must register the program's tests under every generator, each
# started through the launcher, again when the program gains a test, and
# not on a build with nothing to do.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(src "${WORK}/${STEP_DIR}/src")
set(build "${WORK}/${STEP_DIR}/build")
copy_consumers("${src}")
file(REMOVE_RECURSE "${build}")
if(WINEPREFIX)
  empty_home("${WORK}/${STEP_DIR}/home")
endif()
set(bin "${build}")
set(ctest_config "")
if(GENERATOR MATCHES "Multi-Config")
  set(bin "${build}/Debug")
  set(ctest_config -C Debug)
endif()
set(launcher "${bin}/counting${exe}")
run("configuring the GoogleTest consumer" 20 COMMAND "${CMAKE_COMMAND}" -S "${src}/gtest-project"
    -B "${build}" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}" ${cross_args})

# The tests ctest has, each of which must start the launcher (after the
# emulator, when there is one), in <out>.
function(registered out)
  run("ctest --show-only" 5 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" ${ctest_config}
      --show-only=json-v1 STATUS rc OUTPUT json ERROR err)
  string(JSON count LENGTH "${json}" tests)
  set(names "")
  set(start ${emulator} "${launcher}")
  list(LENGTH start words)
  math(EXPR last_word "${words} - 1")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" tests ${i} name)
    list(APPEND names "${name}")
    foreach(j RANGE ${last_word})
      list(GET start ${j} expected)
      string(JSON word ERROR_VARIABLE missing GET "${json}" tests ${i} command ${j})
      if(NOT word STREQUAL expected)
        message(FATAL_ERROR "ctest starts the test ${name} with '${word}' in place of '${expected}':\n${json}")
      endif()
    endforeach()
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

set(build_args --build "${build}" --parallel 4)
run("building the GoogleTest consumer" 150 COMMAND "${CMAKE_COMMAND}" ${build_args})
registered(names)
set(expected "Counting.One;Small/Step.Next/1;Small/Step.Next/2")
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "under ${GENERATOR} ctest has the tests [${names}], not [${expected}]")
endif()
run("the GoogleTest consumer's ctest" 20 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}"
    ${ctest_config} --output-on-failure --no-tests=error)
run("the program alone" 10 COMMAND ${emulator} "${bin}/.libs/counting${exe}" --gtest_list_tests
    STATUS alone OUTPUT out ERROR err)
if(alone EQUAL 0)
  message(FATAL_ERROR "${bin}/.libs/counting${exe} ran without its launcher:\n${out}")
endif()

# A build with nothing to do lists nothing again: the list, marked, stays.
file(GLOB lists "${build}/counting-run*_tests.cmake")
if(NOT lists)
  message(FATAL_ERROR "no list of discovered tests in ${build}")
endif()
file(APPEND "${lists}" "# kept\n")
run("a second build" 20 COMMAND "${CMAKE_COMMAND}" ${build_args})
file(READ "${lists}" text)
if(NOT text MATCHES "# kept\n$")
  message(FATAL_ERROR "a build with nothing to do wrote ${lists} again")
endif()
# The program gains a test: its launcher's target lists them again.
run("configuring with one test more" 20 COMMAND "${CMAKE_COMMAND}" -DSK_TEST_MORE=ON "${build}")
run("a build after the program changed" 90 COMMAND "${CMAKE_COMMAND}" ${build_args})
registered(names)
set(expected "Counting.More;Counting.One;Small/Step.Next/1;Small/Step.Next/2")
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "after the program gained a test, under ${GENERATOR} ctest has the tests "
      "[${names}], not [${expected}]")
endif()
if(WINEPREFIX)
  check_home("${WORK}/${STEP_DIR}/home")
endif()
message(STATUS "${GENERATOR}: gtest_discover_tests on the launcher registered [${names}]")
