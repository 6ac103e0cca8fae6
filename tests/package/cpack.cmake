# cmake -DWORK=<scratch> -DTREE=<this build tree> -DVERSION=<the project's>
#       -P cpack.cmake
#
# cpack's .tar.gz and .deb of the tree must hold exactly the files of the
# installed prefix, the programs executable.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(out "${WORK}/cpack")
file(REMOVE_RECURSE "${out}")
# CPack's .deb writer cannot read a file name beyond ASCII in a locale of
# another character set, the POSIX one of a container among them: there
# it runs, as the README says, in C.UTF-8.
run("locale charmap" 5 COMMAND locale charmap STATUS rc OUTPUT charmap ERROR err)
if(NOT charmap MATCHES "^UTF-8")
  set(ENV{LC_ALL} C.UTF-8)
endif()
run("cpack" 20 COMMAND "${CMAKE_CPACK_COMMAND}" --config "${TREE}/CPackConfig.cmake" -B "${out}")
list_files(installed "${prefix}")
file(GLOB tgz "${out}/*.tar.gz")
file(GLOB deb "${out}/*.deb")
list(LENGTH tgz tgz_count)
list(LENGTH deb deb_count)
if(NOT tgz_count EQUAL 1 OR NOT deb_count EQUAL 1)
  message(FATAL_ERROR "cpack made [${tgz}] and [${deb}], not one .tar.gz and one .deb")
endif()
# The archive holds one directory named after itself; the .deb installs
# below /usr.
get_filename_component(top "${tgz}" NAME)
string(REGEX REPLACE "[.]tar[.]gz$" "" top "${top}")
run("unpacking ${tgz}" 5 DIR "${out}/tgz" COMMAND "${CMAKE_COMMAND}" -E tar xf "${tgz}")
run("unpacking ${deb}" 5 COMMAND dpkg-deb -x "${deb}" "${out}/deb")
foreach(kind IN ITEMS tgz deb)
  if(kind STREQUAL "tgz")
    set(root "${top}")
  else()
    set(root usr)
  endif()
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${out}/${kind}" "${out}/${kind}/*")
  if(NOT entries STREQUAL root)
    message(FATAL_ERROR "${${kind}} holds [${entries}] at its top, not ${root} alone")
  endif()
  list_files(got "${out}/${kind}/${root}")
  if(NOT got STREQUAL installed)
    message(FATAL_ERROR "${${kind}} holds\n  ${got}\nthe installed prefix\n  ${installed}")
  endif()
endforeach()
run("dpkg-deb --field" 5 COMMAND dpkg-deb --field "${deb}" Version
    STATUS rc OUTPUT version ERROR err)
string(STRIP "${version}" version)
if(NOT rc EQUAL 0 OR NOT version STREQUAL VERSION)
  message(FATAL_ERROR "${deb} has the version '${version}', not ${VERSION}")
endif()
message(STATUS "${tgz} and ${deb} hold the installed files")
