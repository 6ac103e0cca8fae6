# The directories of the DLLs that come with a Windows toolchain rather than
# with the project (the compiler's runtime, its sysroot's libraries), which
# a launcher puts on PATH after the project's own and sk_install_dlls
# searches. Which ones, and why: doc/internals.md, "The toolchain's
# directories"; SK_TOOLCHAIN_DLL_DIRS: the README's "Reference".
#
# As a script it prints them, one a line, for a Makefile:
#   cmake -DCOMPILER=x86_64-w64-mingw32-gcc [-DROOTS=<dir>...] -P SkToolchainDlls.cmake

# Read by sk_add_launcher and sk_install_dlls alike: once.
include_guard(GLOBAL)

# The functions keep the policies of the version they are written for,
# whatever the calling project's minimum.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21)

# _sk_dll_dirs_of_compiler(<out> <compiler> [<root>...]): the directories.
function(_sk_dll_dirs_of_compiler out compiler)
  set(candidates "")
  execute_process(COMMAND "${compiler}" -print-search-dirs
      RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_QUIET)
  if(rc EQUAL 0 AND text MATCHES "(^|\n)libraries: =?([^\n]*)")
    set(list "${CMAKE_MATCH_2}")
    # gcc separates them as the host separates PATH's elements: on a
    # Windows host with ";", already a list.
    if(NOT CMAKE_HOST_WIN32)
      string(REPLACE ";" "\\;" list "${list}")
      string(REPLACE ":" ";" list "${list}")
    endif()
    foreach(dir IN LISTS list)
      if(dir)
        list(APPEND candidates "${dir}" "${dir}/../bin")
      endif()
    endforeach()
  endif()
  foreach(root IN LISTS ARGN)
    if(root)
      list(APPEND candidates "${root}/bin" "${root}/lib")
    endif()
  endforeach()
  set(dirs "")
  foreach(dir IN LISTS candidates)
    if(NOT IS_DIRECTORY "${dir}")
      continue()
    endif()
    get_filename_component(dir "${dir}" REALPATH)
    if(dir IN_LIST dirs)
      continue()
    endif()
    file(GLOB dlls LIST_DIRECTORIES false "${dir}/*.dll" "${dir}/*.DLL")
    if(dlls)
      list(APPEND dirs "${dir}")
    endif()
  endforeach()
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()

# _sk_toolchain_dll_dirs(<out>): the directories for the project's Windows
# programs, asked of the compiler once per configure; none for any other
# platform.
function(_sk_toolchain_dll_dirs out)
  if(NOT WIN32)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  if(DEFINED SK_TOOLCHAIN_DLL_DIRS)
    set(${out} "${SK_TOOLCHAIN_DLL_DIRS}" PARENT_SCOPE)
    return()
  endif()
  get_property(known GLOBAL PROPERTY _SK_TOOLCHAIN_DLL_DIRS SET)
  if(NOT known)
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    set(compiler "")
    foreach(lang IN ITEMS CXX C Fortran)
      if(lang IN_LIST languages AND CMAKE_${lang}_COMPILER)
        set(compiler "${CMAKE_${lang}_COMPILER}")
        break()
      endif()
    endforeach()
    set(dirs "")
    if(compiler)
      _sk_dll_dirs_of_compiler(dirs "${compiler}" ${CMAKE_SYSROOT} ${CMAKE_FIND_ROOT_PATH})
    endif()
    set_property(GLOBAL PROPERTY _SK_TOOLCHAIN_DLL_DIRS "${dirs}")
  endif()
  get_property(dirs GLOBAL PROPERTY _SK_TOOLCHAIN_DLL_DIRS)
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT COMPILER)
    message(FATAL_ERROR "usage: cmake -DCOMPILER=<the C or C++ compiler> [-DROOTS=<dir>...] -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  _sk_dll_dirs_of_compiler(dirs "${COMPILER}" ${ROOTS})
  foreach(dir IN LISTS dirs)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${dir}")
  endforeach()
endif()

cmake_policy(POP)
