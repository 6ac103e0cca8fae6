# The helpers of the package suite's steps, one file each beside this one
# (install, cpack, cmake_consumer, link_shapes, make_consumer, example,
# runtime_dlls, install_dlls_now, gtest_consumer, no_language, launch_all,
# googletest), which
# include it after cmake_minimum_required. Each step is run as
# cmake -DWORK=<scratch> [-DPREFIX=<installed prefix>] [options]
# -P <step>.cmake, and uses the installed package as a project of someone
# else's would use it, with the CMake that runs the step (CMAKE_COMMAND,
# CMAKE_CTEST_COMMAND).
#
# Run: the program started directly from .libs must fail (its libraries are
# not found), and through its launcher print both libraries' texts and its
# arguments and end with status 0. Under wine, through the installed wine
# runner, and with HOME an empty directory for the whole step, which must
# stay empty: the runner keeps wine's desktop integration out of it.
# The installed prefix: the install step's, in WORK unless another is given.
if(PREFIX)
  set(prefix "${PREFIX}")
else()
  set(prefix "${WORK}/prefix")
endif()
set(package_dir "${prefix}/lib/cmake/StagekitLauncher")
# Given a wine prefix, the consumers are cross-compiled with the installed
# toolchain file and run in that prefix through the installed runner.
set(cross_args "")
set(exe "")
if(WINEPREFIX)
  set(emulator "${package_dir}/wine-run" "${WINEPREFIX}")
  set(cross_args "-DCMAKE_TOOLCHAIN_FILE=${package_dir}/mingw-w64-x86_64.cmake"
      "-DSK_WINEPREFIX=${WINEPREFIX}")
  set(exe .exe)
endif()

# One child, waited for at most <seconds>; a child that takes longer is
# killed and the step fails naming it. The limits, a sum of at most 60 s in
# one step, stay below the suite's ctest timeout, so that the step that
# hangs is the one reported.
function(run what seconds)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DIR;STATUS;OUTPUT;ERROR" "COMMAND")
  if(NOT arg_DIR)
    set(arg_DIR "${WORK}")
  endif()
  file(MAKE_DIRECTORY "${arg_DIR}")
  execute_process(COMMAND ${arg_COMMAND} WORKING_DIRECTORY "${arg_DIR}" TIMEOUT ${seconds}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc MATCHES "timeout")
    message(FATAL_ERROR "${what}: no end within ${seconds} s, killed: ${arg_COMMAND}\n${out}${err}")
  elseif(NOT rc MATCHES "^-?[0-9]+$")
    message(FATAL_ERROR "${what}: ${rc}: ${arg_COMMAND}\n${out}${err}")
  endif()
  if(arg_STATUS)
    set(${arg_STATUS} ${rc} PARENT_SCOPE)
    set(${arg_OUTPUT} "${out}" PARENT_SCOPE)
    set(${arg_ERROR} "${err}" PARENT_SCOPE)
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed with status ${rc}:\n${out}${err}")
  endif()
endfunction()

# Copies the consumers to the scratch directory: they build out of the
# source tree, as a project of its own would.
function(copy_consumers dest)
  file(REMOVE_RECURSE "${dest}")
  file(COPY "${CONSUMERS}/" DESTINATION "${dest}")
endfunction()

# The program alone fails; each launcher starts it with its libraries found.
function(check_runs bin_dir)
  run("the program alone" 5 COMMAND ${emulator} "${bin_dir}/.libs/greeter${exe}" a
      STATUS alone OUTPUT out ERROR err)
  if(alone EQUAL 0)
    message(FATAL_ERROR "${bin_dir}/.libs/greeter${exe} ran without its launcher:\n${out}")
  endif()
  foreach(launcher IN LISTS ARGN)
    set(file "${bin_dir}/${launcher}${exe}")
    run("the launcher ${launcher}" 5 COMMAND ${emulator} "${file}" "a b" "x\"y"
        STATUS rc OUTPUT out ERROR err)
    # A Windows program's text mode may end its lines with a carriage return.
    string(REPLACE "\r\n" "\n" out "${out}")
    set(expected "hello from libgreet\nhello from libinner\narg a b\narg x\"y\n")
    if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
      message(FATAL_ERROR "${file}: status ${rc}, output\n[${out}]\nexpected status 0 and\n[${expected}]\nstandard error:\n${err}")
    endif()
  endforeach()
  message(STATUS "${bin_dir}: the program alone fails (status ${alone}), through ${ARGN} it runs")
endfunction()

# The files under <dir>, sorted, in <out>. The programs among them, and
# nothing else, must be executable.
function(list_files out dir)
  file(GLOB_RECURSE got LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(SORT got)
  set(programs ${got})
  list(FILTER programs INCLUDE REGEX "^bin/|^lib/stagekit/|/wine-(run|prefix)$|/sk-run$")
  run("find -perm" 5 DIR "${dir}" COMMAND find . -type f -perm -0100
      STATUS rc OUTPUT executable ERROR err)
  string(REGEX REPLACE "(^|\n)[.]/" "\\1" executable "${executable}")
  string(STRIP "${executable}" executable)
  string(REPLACE "\n" ";" executable "${executable}")
  list(SORT executable)
  if(NOT rc EQUAL 0 OR NOT executable STREQUAL programs)
    message(FATAL_ERROR "in ${dir} the executable files are\n  ${executable}\nexpected\n  ${programs}\n${err}")
  endif()
  set(${out} "${got}" PARENT_SCOPE)
endfunction()

# A Windows machine without the build host's files: a copy of the wine
# prefix whose drive Z: is gone, with <dir> copied into C:\<name>. Its
# wineserver is the caller's to stop, with stop_machine.
set(wine_machine "${CMAKE_CURRENT_LIST_DIR}/../common/wine_machine.sh")
function(make_machine machine dir name)
  run("making a machine without Z:" 30 COMMAND "${wine_machine}" make "${package_dir}/wine-run"
      "${WINEPREFIX}" "${machine}")
  file(COPY "${dir}/" DESTINATION "${machine}/drive_c/${name}")
endfunction()
function(stop_machine machine)
  execute_process(COMMAND "${wine_machine}" stop "${machine}")
endfunction()

# Wine writes into HOME (or the XDG directories, when set) unless it is kept
# out: the step runs with HOME an empty directory of its own.
function(empty_home dir)
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  set(ENV{HOME} "${dir}")
  foreach(var IN ITEMS XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DESKTOP_DIR)
    unset(ENV{${var}})
  endforeach()
endfunction()
function(check_home dir)
  file(GLOB written LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  if(written)
    message(FATAL_ERROR "wine wrote into HOME (${dir}): ${written}")
  endif()
endfunction()
