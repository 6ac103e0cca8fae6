# cmake -DWORK=<scratch> -DEXAMPLE=<example/> [-DWINEPREFIX=<dir>]
#       -P example.cmake
#
# The README's quick start, copied and built by its own script, tested,
# installed and run; under wine also its launcher made by hand.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
# The README's quick start: example/ copied, its build script run as the
# README says, with the package in $HOME/.local (here a link to the
# prefix), then its launcher, its program alone and its install.
set(kind native)
if(WINEPREFIX)
  set(kind windows)
endif()
set(src "${WORK}/example/src")
set(build "${src}/build-${kind}")
file(REMOVE_RECURSE "${src}")
file(COPY "${EXAMPLE}/" DESTINATION "${src}")
empty_home("${WORK}/example/home")
file(CREATE_LINK "${prefix}" "${WORK}/example/home/.local" SYMBOLIC)
if(WINEPREFIX)
  # The tree's warm prefix stands in for the user's, which configuring would
  # make in HOME's cache: a fresh one takes seconds and 700 MB. Reached
  # through the link, it is the same prefix, with the same warm server.
  file(MAKE_DIRECTORY "${WORK}/example/home/.cache/stagekit")
  file(CREATE_LINK "${WINEPREFIX}" "${WORK}/example/home/.cache/stagekit/wineprefix" SYMBOLIC)
endif()
# Its script runs the cmake and ctest of PATH: this step's come first.
get_filename_component(cmake_dir "${CMAKE_COMMAND}" DIRECTORY)
set(ENV{PATH} "${cmake_dir}:$ENV{PATH}")
run("example/build-${kind}.sh" 60 DIR "${src}" COMMAND "./build-${kind}.sh")
# The launcher is the file that ctest starts for the test hello.
run("ctest --show-only" 5 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}"
    --show-only=json-v1 STATUS rc OUTPUT json ERROR err)
string(JSON count LENGTH "${json}" tests)
math(EXPR last "${count} - 1")
set(launcher "")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" tests ${i} name)
  if(name STREQUAL "hello")
    string(JSON words LENGTH "${json}" tests ${i} command)
    math(EXPR words "${words} - 1")
    string(JSON launcher GET "${json}" tests ${i} command ${words})
  endif()
endforeach()
# It stands where the program was expected, under the program's name.
if(NOT launcher STREQUAL "${build}/hello${exe}")
  message(FATAL_ERROR "ctest starts the test hello as [${launcher}], not ${build}/hello${exe}")
endif()
# Each file is started with the arguments "a b" c; the status it ends with
# is in <status>, and on success its output must greet both.
function(greets file status)
  run("${file}" 5 COMMAND ${emulator} "${file}" "a b" c STATUS rc OUTPUT out ERROR err)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(rc EQUAL 0 AND NOT out STREQUAL "hello, a b\nhello, c\n")
    message(FATAL_ERROR "${file} ended with 0 and printed\n[${out}]\n${err}")
  endif()
  set(${status} ${rc} PARENT_SCOPE)
endfunction()
greets("${launcher}" rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the launcher ${launcher} ended with status ${rc}")
endif()
# Under wine the program alone does not find its DLL; natively the build
# RPATH finds it.
greets("${build}/.libs/hello${exe}" rc)
if(WINEPREFIX AND rc EQUAL 0)
  message(FATAL_ERROR "${build}/.libs/hello${exe} ran without its launcher")
endif()
if(WINEPREFIX)
  # The README's launcher made by hand with the command.
  run("example/by-hand.sh" 10 DIR "${src}" COMMAND ./by-hand.sh)
  greets("${build}/hello-by-hand.exe" rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the launcher made by example/by-hand.sh ended with status ${rc}")
  endif()
endif()
run("installing the example" 10 COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${src}/inst")
greets("${src}/inst/bin/hello${exe}" rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed ${src}/inst/bin/hello${exe} ended with status ${rc}")
endif()
if(WINEPREFIX)
  # The install holds the C++ runtime's DLLs: it runs on a machine
  # without the toolchain.
  make_machine("${WORK}/example/machine" "${src}/inst" hello)
  run("the installed hello on the machine" 10 DIR "${WORK}/example/machine/drive_c"
      COMMAND "${package_dir}/wine-run" "${WORK}/example/machine" "C:\\hello\\bin\\hello.exe"
      "a b" c STATUS rc OUTPUT out ERROR err)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "hello, a b\nhello, c\n")
    message(FATAL_ERROR "C:\\hello\\bin\\hello.exe on a machine without Z: ended with ${rc}:\n${out}${err}")
  endif()
  stop_machine("${WORK}/example/machine")
endif()
file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${WORK}/example/home" "${WORK}/example/home/*")
set(expected .local)
if(WINEPREFIX)
  set(expected .cache .cache/stagekit .cache/stagekit/wineprefix .local)
  if(EXISTS "${build}/wineprefix")
    message(FATAL_ERROR "the example made a wine prefix of its own, ${build}/wineprefix, not using the user's")
  endif()
endif()
list(SORT written)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "HOME (${WORK}/example/home) holds ${written}, not ${expected} alone")
endif()
message(STATUS "example/build-${kind}.sh built and tested it; ${launcher} and the installed program run")
