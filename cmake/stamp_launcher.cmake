# cmake -P stamp_launcher.cmake -- <a link command, or --sk-args=FILE alone>
#
# sk_link.sh in CMake's language, for a build host without sh (Windows) and
# a generator without linker launchers, where it runs right after the
# stub's link: one sk-launcher run makes the launcher of sk_add_launcher's
# PROGRAM form from the lines of --sk-args=FILE (their keys: sk_link.sh).
cmake_minimum_required(VERSION 3.21)
# sk_add_launcher's own rule for the directories recorded relative to the
# launcher (_sk_relative_dirs); the file only defines functions.
include("${CMAKE_CURRENT_LIST_DIR}/SkAddLauncher.cmake")

set(args_file "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(CMAKE_ARGV${i} MATCHES "^--sk-args=(.*)")
    set(args_file "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT args_file)
  message(FATAL_ERROR "stamp_launcher.cmake: no --sk-args=FILE among its arguments")
endif()

file(STRINGS "${args_file}" lines)
set(options "")
set(dirs "")
foreach(line IN LISTS lines)
  string(SUBSTRING "${line}" 0 2 key)
  string(SUBSTRING "${line}" 2 -1 value)
  if(key STREQUAL "t ")
    set(tool "${value}")
  elseif(key STREQUAL "T ")
    set(tree "${value}")
  elseif(key STREQUAL "B ")
    set(base "${value}")
  elseif(key STREQUAL "a ")
    list(APPEND options "${value}")
  elseif(key STREQUAL "L " AND NOT value STREQUAL "")
    get_filename_component(dir "${value}" DIRECTORY)
    _sk_relative_dirs(dir "${dir}" "${tree}" "${base}")
    if(NOT dir IN_LIST dirs)
      list(APPEND dirs "${dir}")
      list(APPEND options --lib-path-dir "${dir}")
    endif()
  endif()
endforeach()

execute_process(COMMAND "${tool}" ${options} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  # After a stub's link the stub would pass for the launcher next time.
  list(FIND options -o at)
  math(EXPR at "${at} + 1")
  list(GET options ${at} output)
  file(REMOVE "${output}")
  message(FATAL_ERROR "sk-launcher could not make the launcher of ${args_file} (status ${rc})")
endif()
