# GoogleTest from Debian's googletest package: its sources are built in each
# tree, so the same tests cross-build for Windows and run under wine.
set(SK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory("${SK_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# Each suite's ctest timeout, in seconds: a few times its longest test as
# ./test.sh measured it (all tests in parallel on 15 CPUs), and above the
# start-up driver's own limit of 20 s for one child, so that a child that
# hangs is reported by the driver, naming it, before ctest stops the test.
# Longest measured: unit 0.17 s native (sanitizer tree), 0.95 s under wine;
# launch 2.5 s native, 4.9 s under wine; script 9.2 s (sanitizer tree);
# faults 0.83 s native, 2.1 s under wine; fuzz (corpus replay) 0.08 s;
# package (a consumer configured, built, tested by its ctest and run) 0.5 s
# native, 4.2 s with mingw-w64 and wine; its own limits per child add up to
# 60 s at most.
if(WIN32)
  set(SK_TIMEOUT_unit 30)
  set(SK_TIMEOUT_launch 120)
  set(SK_TIMEOUT_faults 90)
else()
  set(SK_TIMEOUT_unit 10)
  set(SK_TIMEOUT_launch 60)
  set(SK_TIMEOUT_faults 60)
endif()
set(SK_TIMEOUT_script 90)
set(SK_TIMEOUT_fuzz 30)
set(SK_TIMEOUT_package 90)

# sk_add_gtest(<target> LABEL <label>... SOURCES <file>... [LIBS <lib>...]
#              [TIMEOUT <seconds>])
# A GoogleTest executable whose tests are discovered when ctest runs (so
# discovery works under the emulator too), labelled for the suite, given
# its timeout, and run before the delivered tree is checked
# (tests/CMakeLists.txt).
function(sk_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABEL;SOURCES;LIBS")
  # The first label names the suite, whose timeout applies unless the
  # target brings its own.
  list(GET arg_LABEL 0 suite)
  if(arg_TIMEOUT)
    set(timeout ${arg_TIMEOUT})
  elseif(DEFINED SK_TIMEOUT_${suite})
    set(timeout ${SK_TIMEOUT_${suite}})
  else()
    message(FATAL_ERROR "sk_add_gtest(${target}): no timeout for the suite ${suite}")
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest_main)
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${arg_LABEL}" TIMEOUT ${timeout}
                 FIXTURES_REQUIRED sk_delivered_tree)
endfunction()
