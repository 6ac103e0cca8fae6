# cmake -DWORK=<scratch> -DCONSUMERS=<tests/consumers> [-DWINEPREFIX=<dir>]
#       -P link_shapes.cmake
#
# The table of link shapes, configured, each launcher's runtime libraries
# those expected.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
# Configured only, every configuration at once.
set(src "${WORK}/shapes/src")
set(build "${WORK}/shapes/build")
copy_consumers("${src}")
file(REMOVE_RECURSE "${build}")
set(args -S "${src}/link-shapes" -B "${build}" -G "Ninja Multi-Config"
    "-DCMAKE_PREFIX_PATH=${prefix}" ${cross_args})
run("configuring the link shapes" 20 COMMAND "${CMAKE_COMMAND}" ${args})
file(GLOB expected_files RELATIVE "${build}/expected" "${build}/expected/*.txt")
list(LENGTH expected_files rows)
if(rows LESS 20)
  message(FATAL_ERROR "${build}/expected holds ${rows} files, not two for each row")
endif()
set(wrong "")
foreach(expected_file IN LISTS expected_files)
  string(REGEX REPLACE "-([A-Za-z]+)[.]txt$" "" row "${expected_file}")
  set(config "${CMAKE_MATCH_1}")
  file(STRINGS "${build}/expected/${expected_file}" expected ENCODING UTF-8)
  # The row's block of the directory's list of launchers ('=' and an
  # argument a line, an empty line after each launcher's).
  file(READ "${build}/sk/launchers-${config}.list" text)
  string(REPLACE "\n\n" ";" blocks "${text}")
  set(lines "")
  foreach(block IN LISTS blocks)
    if(block MATCHES "^=--target\n=${row}(\\.exe)?\n")
      string(REGEX MATCHALL "\n=--lib-dir-of=[^\n]+" lines "${block}")
    endif()
  endforeach()
  list(TRANSFORM lines REPLACE "^\n=--lib-dir-of=" "")
  list(SORT expected)
  list(SORT lines)
  if(NOT lines STREQUAL expected)
    string(APPEND wrong "\n  ${row} (${config}): [${lines}], expected [${expected}]")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "the launchers' runtime libraries:${wrong}")
endif()
message(STATUS "${rows} rows and configurations of link shapes: each launcher's libraries as expected")
