# cmake -DFILL=<fill_launcher.cmake> -DTEMPLATE=<template> -DWORK=<dir> -P fill_rejects.cmake
#
# The filler must refuse parameters that the script text cannot hold safely
# (they would make the shell run a word of a directory as a command, or end
# a quoted string early), and must still accept ordinary ones.
cmake_minimum_required(VERSION 3.20)
set(good_exe "/opt/a-b/bin,/usr/local/lib")
set(cases
  "ordinary|probe_ok.exe|${good_exe}|/x/.libs| ../../src/lib.skl|OK"
  "a space in an exe-path directory|probe_ok.exe|/opt/my dir/bin||| cannot stand"
  "a dollar sign in a lib-path directory|probe_ok.exe||/opt/$HOME/lib|| cannot stand"
  "a colon inside a directory|probe_ok.exe|/opt/a:b||| cannot stand"
  "a relative directory|probe_ok.exe|opt/bin||| cannot stand"
  "a quote in a dependency|probe_ok.exe||| ../it's.skl| cannot stand"
  "a double quote in the program name|probe_\"q\".exe|||| cannot stand")
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 what)
  list(GET fields 1 program_file)
  list(GET fields 2 exe)
  list(GET fields 3 lib)
  list(GET fields 4 deps)
  list(GET fields 5 expect)
  string(REPLACE "," ";" exe "${exe}")
  string(REGEX REPLACE "\\.exe$" "" program "${program_file}")
  set(params "${WORK}/params.cmake")
  file(WRITE "${params}"
    "set(SK_program [==[${program}]==])\n"
    "set(SK_program_file [==[${program_file}]==])\n"
    "set(SK_deplibs [==[${deps}]==])\n"
    "set(SK_target_program [==[${program_file}]==])\n"
    "set(SK_exe_dirs [==[${exe}]==])\n"
    "set(SK_lib_dirs [==[${lib}]==])\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DPARAMS=${params} -DTEMPLATE=${TEMPLATE}
                          -DCONFIG_SOURCE=${WORK}/config.cpp -DSCRIPT_FILE=${WORK}/script.sh
                          -P "${FILL}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(expect STREQUAL "OK")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "${what}: refused: ${err}")
    endif()
  elseif(rc EQUAL 0 OR NOT err MATCHES "${expect}")
    message(SEND_ERROR "${what}: not refused (status ${rc}): ${err}")
  endif()
endforeach()
