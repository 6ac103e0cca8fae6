# cmake -DWORK=<scratch> -DCONSUMERS=<tests/consumers> [-DWINEPREFIX=<dir>]
#       -P no_language.cmake
#
# The consumer without a language at its launcher's directory, by each
# route and generator that makes it there (the directory and each routes,
# the link route under both), built and its launcher run; and refused, in
# one line naming the launcher, on the stub route, which compiles a stub.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(src "${WORK}/no_language/src")
copy_consumers("${src}")
if(WINEPREFIX)
  empty_home("${WORK}/no_language/home")
endif()
set(cases
    directory "Unix Makefiles" ""
    each Ninja ""
    link_make "Unix Makefiles" link
    link_ninja Ninja link)
while(cases)
  list(POP_FRONT cases case generator route)
  set(build "${WORK}/no_language/${case}")
  file(REMOVE_RECURSE "${build}")
  run("configuring the consumer without a language (${case})" 20 COMMAND "${CMAKE_COMMAND}"
      -S "${src}/no-language" -B "${build}" -G "${generator}" "-DCMAKE_PREFIX_PATH=${prefix}"
      "-DSK_LAUNCHER_ROUTE=${route}" ${cross_args})
  run("building the consumer without a language (${case})" 20
      COMMAND "${CMAKE_COMMAND}" --build "${build}")
  run("its launcher (${case})" 10 COMMAND ${emulator} "${build}/bin/hello${exe}"
      STATUS rc OUTPUT out ERROR err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^hello from C[+][+]\r?\n$")
    message(FATAL_ERROR "${build}/bin/hello${exe} (${case}): status ${rc}, output [${out}]\n${err}")
  endif()
endwhile()
set(build "${WORK}/no_language/stub")
file(REMOVE_RECURSE "${build}")
run("configuring the consumer without a language on the route stub" 20 COMMAND "${CMAKE_COMMAND}"
    -S "${src}/no-language" -B "${build}" -G Ninja "-DCMAKE_PREFIX_PATH=${prefix}"
    -DSK_LAUNCHER_ROUTE=stub ${cross_args} STATUS rc OUTPUT out ERROR err)
string(REGEX REPLACE "[ \r\n]+" " " said "${err}")
set(pattern "sk_add_launcher\\(hello-run\\): on the route stub a launcher's target links a stub of C or C\\+\\+, and neither is enabled in .*/no-language;")
if(rc EQUAL 0 OR NOT said MATCHES "${pattern}")
  message(FATAL_ERROR "on the route stub: status ${rc}, not the message ${pattern}:\n${out}${err}")
endif()
if(WINEPREFIX)
  check_home("${WORK}/no_language/home")
endif()
message(STATUS "the launcher of a directory without a language: made by every route but stub, which refuses it")
