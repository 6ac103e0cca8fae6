# GoogleTest from Debian's googletest package: its sources are built in each
# tree, so the same tests cross-build for Windows and run under wine.
set(SK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory("${SK_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# sk_add_gtest(<target> LABEL <label>... SOURCES <file>... [LIBS <lib>...]
#              [TIMEOUT <seconds>])
# A GoogleTest executable whose tests are discovered when ctest runs (so
# discovery works under the emulator too), labelled for the suite.
function(sk_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABEL;SOURCES;LIBS")
  set(extra "")
  if(arg_TIMEOUT)
    set(extra TIMEOUT ${arg_TIMEOUT})
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest_main)
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${arg_LABEL}" ${extra})
endfunction()
