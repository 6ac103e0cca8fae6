# cmake -DSOURCE=<checkout> -DWORK=<scratch> -DCROSS=<bool> -DGENERATOR=<gen>
#       -DTEMPLATE=<this tree's template> [-DWINEPREFIX=<the tree's prefix>]
#       -P reproducible.cmake
#
# Copies the sources to another directory, configures and builds the
# template alone there, in another build directory, and requires the same
# bytes as this tree's template: no path of either tree is in it.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
set(src "${WORK}/elsewhere/src")
set(bin "${WORK}/elsewhere/obj")
file(MAKE_DIRECTORY "${src}")
file(GLOB children RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(child IN LISTS children)
  if(NOT child MATCHES "^(build|\\.git)$")
    file(COPY "${SOURCE}/${child}" DESTINATION "${src}")
  endif()
endforeach()
set(args -S "${src}" -B "${bin}" -G "${GENERATOR}" -DSK_BUILD_TESTS=OFF)
if(CROSS)
  # The tree's own prefix: a copy would make a new one of 700 MB.
  list(APPEND args "-DCMAKE_TOOLCHAIN_FILE=${src}/cmake/mingw-w64-x86_64.cmake"
      "-DSK_WINEPREFIX=${WINEPREFIX}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure failed: ${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${bin}" --target sk_launcher_template
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build failed: ${out}")
endif()
get_filename_component(name "${TEMPLATE}" NAME)
set(other "${bin}/lib/stagekit/${name}")
file(SHA256 "${TEMPLATE}" a)
file(SHA256 "${other}" b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "${TEMPLATE} and ${other}, built from the same sources, differ")
endif()
message(STATUS "${name}: the same bytes from ${bin}")
file(REMOVE_RECURSE "${WORK}")
