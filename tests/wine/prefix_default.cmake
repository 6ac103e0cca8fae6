# cmake -DTOOLCHAIN=<mingw-w64-x86_64.cmake> -DWORK=<scratch> -P prefix_default.cmake
#
# The wine prefix that the toolchain file gives a tree, the emulator's
# second word, against a table of trees and environments: the user's one
# in XDG_CACHE_HOME (when absolute), else in HOME's .cache, else with no
# home the tree's own; the tree's own for a tree of the project that the
# file comes from; the one given by SK_WINEPREFIX; and a try_compile's
# tree given the same. Every prefix named is made here beforehand, empty
# but there, so that the file has none to make.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
get_filename_component(source "${TOOLCHAIN}/../.." ABSOLUTE)
set(failed "")

# prefix_case(<note> <expected prefix> <source dir> [VAR=value | VAR]...):
# the file read for a tree of <source dir> in ${WORK}/tree, with each VAR
# of the environment set or unset as given; SK_WINEPREFIX=<dir> sets the
# variable instead.
function(prefix_case note expected source_dir)
  file(MAKE_DIRECTORY "${expected}")
  unset(SK_WINEPREFIX)
  foreach(var IN ITEMS HOME XDG_CACHE_HOME)
    unset(ENV{${var}})
  endforeach()
  foreach(change IN LISTS ARGN)
    if(change MATCHES "^SK_WINEPREFIX=(.*)")
      set(SK_WINEPREFIX "${CMAKE_MATCH_1}")
    elseif(change MATCHES "^([A-Z_]+)=(.*)")
      set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(CMAKE_SOURCE_DIR "${source_dir}")
  set(CMAKE_BINARY_DIR "${WORK}/tree")
  set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES "")
  include("${TOOLCHAIN}")
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 got)
  if(NOT got STREQUAL expected)
    set(failed "${failed}\n  ${note}: ${got}, not ${expected}" PARENT_SCOPE)
  elseif(NOT "SK_WINEPREFIX" IN_LIST CMAKE_TRY_COMPILE_PLATFORM_VARIABLES)
    set(failed "${failed}\n  ${note}: a try_compile's tree is not given the prefix" PARENT_SCOPE)
  endif()
endfunction()

set(user "${WORK}/user")
prefix_case("XDG_CACHE_HOME" "${WORK}/cache/stagekit/wineprefix" "${WORK}/project"
    "HOME=${user}" "XDG_CACHE_HOME=${WORK}/cache")
prefix_case("HOME" "${user}/.cache/stagekit/wineprefix" "${WORK}/project" "HOME=${user}")
prefix_case("a relative XDG_CACHE_HOME" "${user}/.cache/stagekit/wineprefix" "${WORK}/project"
    "HOME=${user}" "XDG_CACHE_HOME=cache")
prefix_case("no home" "${WORK}/tree/wineprefix" "${WORK}/project")
prefix_case("SK_WINEPREFIX" "${WORK}/given" "${WORK}/project" "HOME=${user}" "SK_WINEPREFIX=${WORK}/given")
prefix_case("a tree of the file's own project" "${WORK}/tree/wineprefix" "${source}" "HOME=${user}")
if(failed)
  message(FATAL_ERROR "the toolchain file's wine prefix:${failed}")
endif()
