# cmake -DSTAMP=<file> -P stamp_launcher.cmake
#
# The build step of sk_add_launcher(<name> PROGRAM ...), run right after
# <name>'s stub is linked: sk-launcher writes the launcher over it. STAMP,
# written by sk_add_launcher when the build system is generated, sets
#   tool       sk-launcher
#   options    its options, all but the lib-path directories
#   output     the launcher's file
#   libraries  the files of the program's runtime libraries
#   lib_dirs   the lib-path directories given, which follow theirs
#   tree       the build tree, in which a library's directory is recorded
#              relative to the launcher (empty: each absolute)
cmake_minimum_required(VERSION 3.20)
include("${STAMP}")
# sk_add_launcher's own rule for the directories recorded relative to the
# launcher (_sk_relative_dirs); the file only defines functions.
include("${CMAKE_CURRENT_LIST_DIR}/SkAddLauncher.cmake")

get_filename_component(launcher_dir "${output}" DIRECTORY)
set(dirs "")
foreach(file IN LISTS libraries)
  get_filename_component(dir "${file}" DIRECTORY)
  list(APPEND dirs "${dir}")
endforeach()
_sk_relative_dirs(dirs "${dirs}" "${tree}" "${launcher_dir}")
list(REMOVE_DUPLICATES dirs)
list(APPEND dirs ${lib_dirs})
foreach(dir IN LISTS dirs)
  list(APPEND options --lib-path-dir "${dir}")
endforeach()

execute_process(COMMAND "${tool}" ${options} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  # Left in place, the stub would pass for the launcher on the next build.
  file(REMOVE "${output}")
  message(FATAL_ERROR "sk-launcher could not make ${output} (status ${rc})")
endif()
