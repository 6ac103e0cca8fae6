# cmake -DWORK=<scratch> -DCONSUMERS=<tests/consumers> -DGENERATOR=<gen>
#       [-DWINEPREFIX=<dir>] [-DSTEP_DIR=<name>]
#       -P launch_all.cmake
#
# The project that knows nothing of launchers (consumers/launch-all),
# configured with the opt-in only: natively through
# CMAKE_PROJECT_TOP_LEVEL_INCLUDES, cross with the installed toolchain
# file's SK_LAUNCH_ALL. Every way CMake runs a target must reach the
# program through its launcher, which alone finds the program's DLLs:
#   add_test(COMMAND <target>), from another directory than the target's
#   add_test(COMMAND <emulator> $<TARGET_FILE:<target>>)
#   a custom command that names the target
#   a POST_BUILD step of the target's own
#   a run by hand of the program's file name in its own place
#   a program of RUNTIME_OUTPUT_DIRECTORY, and one built only by name
# and what it leaves alone: the program outside all, a program with the
# project's own launcher, a place only the generator knows (one warning).
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
if(NOT STEP_DIR)
  set(STEP_DIR launch_all)
endif()
set(src "${WORK}/${STEP_DIR}/src")
set(build "${WORK}/${STEP_DIR}/build")
copy_consumers("${src}")
file(REMOVE_RECURSE "${build}")
if(WINEPREFIX)
  empty_home("${WORK}/${STEP_DIR}/home")
  set(opt_in -DSK_LAUNCH_ALL=ON ${cross_args})
else()
  set(opt_in "-DCMAKE_PROJECT_TOP_LEVEL_INCLUDES=${package_dir}/StagekitLaunchAll.cmake")
endif()
run("configuring the project with the opt-in" 30 COMMAND "${CMAKE_COMMAND}" -S "${src}/launch-all"
    -B "${build}" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}" ${opt_in}
    STATUS rc OUTPUT out ERROR err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring failed with status ${rc}:\n${out}${err}")
endif()
# One warning for each program that can have no launcher: the one whose
# place the generator alone knows, the one whose name the script cannot hold.
# CMake folds a warning's lines.
string(REGEX REPLACE "[ \n]+" " " flat "${err}")
string(REGEX MATCHALL "gets no launcher" warnings "${flat}")
list(LENGTH warnings count)
if(NOT count EQUAL 2
   OR NOT flat MATCHES "StagekitLaunchAll: late_place gets no launcher: the output directory '[^']*/late/[$]<LOWER_CASE:[$]<CONFIG>>' holds a generator expression"
   OR NOT flat MATCHES "StagekitLaunchAll: spaced gets no launcher: the program's file name 'spaced name' [(]the OUTPUT_NAME[)] cannot stand")
  message(FATAL_ERROR "expected a warning naming late_place and one naming spaced, got ${count}:\n${err}")
endif()
run("building the project" 60 COMMAND "${CMAKE_COMMAND}" --build "${build}")

set(configs "")
set(ctest_config "")
if(GENERATOR MATCHES "Multi-Config")
  set(configs Debug Release)
  set(ctest_config -C Debug)
  run("building the project's Release" 60 COMMAND "${CMAKE_COMMAND}" --build "${build}" --config Release)
endif()
set(expected "hello from libgreet\nhello from libinner\n")
function(check_text file arg)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} was not written")
  endif()
  file(READ "${file}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  if(NOT text STREQUAL "${expected}arg ${arg}\n")
    message(FATAL_ERROR "${file} holds\n[${text}]\nexpected\n[${expected}arg ${arg}\n]")
  endif()
endfunction()
check_text("${build}/custom.txt" custom_command)

foreach(config IN LISTS configs ITEMS "")
  if(config STREQUAL "" AND configs)
    continue()
  endif()
  set(app "${build}/app")
  set(placed "${build}/bin")
  if(config)
    set(app "${app}/${config}")
    set(placed "${placed}/${config}")
  endif()
  # A POST_BUILD step runs in the target's binary directory.
  check_text("${build}/app/post_build.txt" post_build)
  # By hand: the launcher in the program's place; the program alone fails.
  foreach(file IN ITEMS "${app}/greeter" "${placed}/placed")
    run("${file}" 10 COMMAND ${emulator} "${file}${exe}" by_hand STATUS rc OUTPUT out ERROR err)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "${expected}arg by_hand\n")
      message(FATAL_ERROR "${file}${exe}: status ${rc}, output [${out}], expected [${expected}arg by_hand\n]\n${err}")
    endif()
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(name "${file}" NAME)
    run("${dir}/.libs/${name}" 10 COMMAND ${emulator} "${dir}/.libs/${name}${exe}"
        STATUS rc OUTPUT out ERROR err)
    if(rc EQUAL 0)
      message(FATAL_ERROR "${dir}/.libs/${name}${exe} ran without its launcher")
    endif()
  endforeach()
  # The program outside all stays out of it, launcher and all.
  foreach(file IN ITEMS "${app}/on_demand${exe}" "${app}/.libs/on_demand${exe}")
    if(EXISTS "${file}")
      message(FATAL_ERROR "${file} was made by a build of all")
    endif()
  endforeach()
  # The project's own launcher stays the only one of its program.
  file(GLOB extra "${build}/sk/own-sk*" "${build}/sk/*/own-sk*")
  if(extra)
    message(FATAL_ERROR "the program own, which has its launcher own-run, got another: ${extra}")
  endif()
endforeach()

# The tests, each of them through the launcher: the program alone fails.
run("ctest" 60 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" ${ctest_config} --output-on-failure
    --no-tests=error)

# The program outside all, built by its name alone, gets its launcher too.
set(config_arg "")
set(app "${build}/app")
if(configs)
  set(config_arg --config Debug)
  set(app "${app}/Debug")
endif()
run("building on_demand by name" 60 COMMAND "${CMAKE_COMMAND}" --build "${build}" --target on_demand ${config_arg})
run("on_demand" 10 COMMAND ${emulator} "${app}/on_demand${exe}" by_name STATUS rc OUTPUT out ERROR err)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${expected}arg by_name\n")
  message(FATAL_ERROR "${app}/on_demand${exe}: status ${rc}, output [${out}]\n${err}")
endif()
if(WINEPREFIX)
  check_home("${WORK}/${STEP_DIR}/home")
endif()
message(STATUS "${GENERATOR}: every way of running a target went through its launcher")
