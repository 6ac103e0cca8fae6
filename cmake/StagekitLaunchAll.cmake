# StagekitLaunchAll.cmake: a launcher in the place of every program that an
# unmodified project builds. The project is configured with
#   -DCMAKE_PROJECT_TOP_LEVEL_INCLUDES=<prefix>/lib/cmake/StagekitLauncher/StagekitLaunchAll.cmake
# or, cross-compiled with the package's toolchain file, -DSK_LAUNCH_ALL=ON.
# How to use it, and what it covers: the README, "Every program of a
# project at once". How it works: doc/internals.md, "The opt-in".
#
# CMake reads this file in the first project() call, before any target. It
# wraps the emulator (and natively the test launcher and the custom rules'
# launcher) in sk-run, which starts D/N where CMake names D/.libs/N, and at
# the end of the top directory gives each executable target of the project
# that has none a launcher by sk_add_launcher: the program goes into .libs,
# its launcher takes its place.
include_guard(GLOBAL)
get_property(_sk_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(_sk_in_try_compile)
  unset(_sk_in_try_compile)
  return()
endif()
unset(_sk_in_try_compile)
if(CMAKE_VERSION VERSION_LESS 3.24)
  message(FATAL_ERROR "StagekitLaunchAll: CMake 3.24 or later reads it from "
      "CMAKE_PROJECT_TOP_LEVEL_INCLUDES; this is ${CMAKE_VERSION}")
endif()

if(CMAKE_HOST_WIN32)
  message(WARNING "StagekitLaunchAll: the programs get their launchers, but CMake's runs of "
      "them (add_test, custom commands) need a POSIX shell on the build host for sk-run; "
      "on a Windows host name the launcher targets (<target>-sk) instead")
endif()

set(SK_INSTALL_DLLS ON CACHE BOOL
    "With StagekitLaunchAll, a cross install carries the DLLs of every program and DLL it installs")

# The emulator, with the toolchain's in it. A cross tree without one runs
# no program on the build host, so it needs none.
set(_sk_run "${CMAKE_CURRENT_LIST_DIR}/sk-run")
if(CMAKE_CROSSCOMPILING)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${_sk_run}" ${CMAKE_CROSSCOMPILING_EMULATOR} --)
  endif()
else()
  # Natively CMake puts the emulator before add_test commands only (and
  # under CMP0158 NEW, from 3.29, not even there), so the test launcher and
  # the custom rules' launcher are set too; a script that runs
  # ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:x> reaches the launcher
  # as well.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_sk_run}" ${CMAKE_CROSSCOMPILING_EMULATOR} --)
  if(NOT CMAKE_VERSION VERSION_LESS 3.29)
    set(CMAKE_TEST_LAUNCHER "${_sk_run}" ${CMAKE_TEST_LAUNCHER} --)
  endif()
  # A rule's launcher is a shell word in front of each of its commands.
  string(REPLACE "'" "'\\''" _sk_quoted "${_sk_run}")
  get_property(_sk_custom GLOBAL PROPERTY RULE_LAUNCH_CUSTOM)
  if(_sk_custom)
    # One that is there already (ctest's launchers) goes in front of ours.
    set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "${_sk_custom} '${_sk_quoted}' --")
  else()
    set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "'${_sk_quoted}' --")
  endif()
  unset(_sk_custom)
  unset(_sk_quoted)
endif()
unset(_sk_run)

# _sk_launch_all(): at the end of the top directory, when every target is
# declared and placed, a launcher for each executable target of the
# project that has none and whose place is known now.
# The package is read here, not when this file is: CMake reads this file
# before it knows the platform's languages (WIN32 among them), and the
# template is the platform's.
macro(_sk_launch_all_package)
  include("${_SK_LAUNCH_ALL_DIR}/StagekitLauncherConfig.cmake")
  if(NOT TARGET StagekitLauncher::sk-launcher)
    message(FATAL_ERROR "StagekitLaunchAll: ${StagekitLauncher_NOT_FOUND_MESSAGE}")
  endif()
  _sk_launch_all()
endmacro()

function(_sk_launch_all)
  cmake_policy(PUSH)
  cmake_policy(VERSION 3.21)
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  # One given a launcher by the project keeps it; a launcher has none.
  _sk_programs_without_launcher(targets)
  foreach(target IN LISTS targets)
    _sk_launch_all_place(dir why ${target} "${multi}")
    if(why)
      message(WARNING "StagekitLaunchAll: ${target} gets no launcher: ${why}; "
          "CMake runs it alone, without its libraries' directories")
      continue()
    endif()
    set(name "${target}-sk")
    set(count 1)
    while(TARGET "${name}")
      math(EXPR count "${count} + 1")
      set(name "${target}-sk${count}")
    endwhile()
    set_property(TARGET ${target} PROPERTY _SK_LAUNCH_ALL ON)
    sk_add_launcher(${name} PROGRAM ${target} OUTPUT_DIRECTORY "${dir}")
  endforeach()
  _sk_launch_all_tests()
  if(CMAKE_CROSSCOMPILING AND WIN32 AND SK_INSTALL_DLLS AND COMMAND _sk_install_all_dlls)
    _sk_install_all_dlls()
  endif()
  cmake_policy(POP)
endfunction()

# A test whose command is the file of a program in .libs, as
# add_test(COMMAND $<TARGET_FILE:x>) gives it, has no emulator or launcher
# of CMake's in front: ctest reads first, in every directory, a file that
# puts sk-run there (with the emulator), as it reads a test discovery's.
function(_sk_launch_all_tests)
  set(file "${CMAKE_BINARY_DIR}/sk/launch-all-tests.cmake")
  set(emulator "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND emulator " [==[${word}]==]")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT "# Made by StagekitLaunchAll.cmake.
set(_sk_run_words${emulator})
include([==[${_SK_LAUNCH_ALL_DIR}/StagekitLaunchAllTests.cmake]==])
")
  _sk_project_directories(directories "${CMAKE_SOURCE_DIR}")
  foreach(directory IN LISTS directories)
    get_property(files DIRECTORY "${directory}" PROPERTY TEST_INCLUDE_FILES)
    set_property(DIRECTORY "${directory}" PROPERTY TEST_INCLUDE_FILES "${file}" ${files})
  endforeach()
endfunction()

# <dir>: where <target>'s file goes, the directory given to its launcher;
# or <why> it can have no launcher: a place that CMake knows only when it
# writes the build system (a generator expression but $<CONFIG>, $<1:...>
# and $<0:...>), a directory of one configuration that is not the others'
# (the launcher's places are one directory, and under a
# multi-configuration generator one below it for each), or a file name that
# the companion script cannot hold.
function(_sk_launch_all_place dir why target multi)
  get_target_property(place ${target} RUNTIME_OUTPUT_DIRECTORY)
  set(reason "")
  if(multi)
    set(configs ${CMAKE_CONFIGURATION_TYPES})
  else()
    set(configs ${CMAKE_BUILD_TYPE})
  endif()
  foreach(config IN LISTS configs)
    string(TOUPPER "${config}" config)
    get_target_property(own ${target} RUNTIME_OUTPUT_DIRECTORY_${config})
    if(own AND multi)
      set(reason "its RUNTIME_OUTPUT_DIRECTORY_${config} is a place of that configuration's own")
    elseif(own)
      set(place "${own}")
    endif()
  endforeach()
  if(NOT place)
    get_target_property(place ${target} BINARY_DIR)
  endif()
  if(NOT reason)
    _sk_plain_directory(${target} place "output directory" reason)
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  string(GENEX_STRIP "${name}" plain)
  if(NOT reason AND NOT plain STREQUAL name)
    set(reason "its OUTPUT_NAME ${name} is a generator expression")
  elseif(NOT reason)
    _sk_check_program_name(${target} "${name}" OUTPUT_NAME reason)
  endif()
  get_target_property(base ${target} BINARY_DIR)
  get_filename_component(place "${place}" ABSOLUTE BASE_DIR "${base}")
  set(${dir} "${place}" PARENT_SCOPE)
  set(${why} "${reason}" PARENT_SCOPE)
endfunction()

set(_SK_LAUNCH_ALL_DIR "${CMAKE_CURRENT_LIST_DIR}")
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _sk_launch_all_package)
