# cmake -DWORK=<scratch> -DCONSUMERS=<tests/consumers> -DGENERATOR=<gen>
#       [-DWINEPREFIX=<dir>] -P install_all.cmake
#
# The consumer tests/consumers/install-all, which installs a C++ program
# and a C++ DLL into destinations of their own and never calls
# sk_install_dlls, with the lines of the opt-in that call
# _sk_install_all_dlls: cross-compiled, its install (under DESTDIR) has
# beside each program and DLL the DLLs it loads, and they run from drive C:
# of a machine without Z:; with -DSK_INSTALL_DLLS=OFF, and natively, the
# install is the project's alone.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(src "${WORK}/install_all/src")
file(REMOVE_RECURSE "${WORK}/install_all")
file(COPY "${CONSUMERS}/install-all/" DESTINATION "${src}")
empty_home("${WORK}/install_all/home")

# install(<build> <destdir> [<configure argument>...]): configured, built
# and installed into <destdir>/opt/words.
function(install_consumer build destdir)
  run("configuring ${build}" 20 COMMAND "${CMAKE_COMMAND}" -S "${src}" -B "${WORK}/install_all/${build}"
      -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}" ${cross_args} ${ARGN})
  run("building ${build}" 30 COMMAND "${CMAKE_COMMAND}" --build "${WORK}/install_all/${build}")
  set(ENV{DESTDIR} "${WORK}/install_all/${destdir}")
  run("installing ${build}" 20 COMMAND "${CMAKE_COMMAND}" --install "${WORK}/install_all/${build}"
      --prefix /opt/words)
  unset(ENV{DESTDIR})
endfunction()

function(check_files what dir)
  file(GLOB_RECURSE got LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(SORT got)
  set(want ${ARGN})
  list(SORT want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${what}: ${dir} holds\n  ${got}\nnot\n  ${want}")
  endif()
endfunction()

install_consumer(build inst)
set(runtime libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
if(WINEPREFIX)
  set(want lib/libwords.dll.a tools/first/first.exe tools/first/libwords.dll
      share/words/libwords.dll)
  foreach(dll IN LISTS runtime)
    list(APPEND want tools/first/${dll} share/words/${dll})
  endforeach()
  check_files("the install with the opt-in" "${WORK}/install_all/inst/opt/words" ${want})

  # The same with -DSK_INSTALL_DLLS=OFF: the project's files alone.
  install_consumer(build_off inst_off -DSK_INSTALL_DLLS=OFF)
  check_files("the install with SK_INSTALL_DLLS=OFF" "${WORK}/install_all/inst_off/opt/words"
      lib/libwords.dll.a tools/first/first.exe share/words/libwords.dll)

  # On a machine without the toolchain: the program, and the DLL's own
  # directory, whose runtime DLLs a program there would find.
  set(machine "${WORK}/install_all/machine")
  make_machine("${machine}" "${WORK}/install_all/inst/opt/words" words)
  run("first on the machine" 10 DIR "${machine}/drive_c"
      COMMAND "${package_dir}/wine-run" "${machine}" "C:\\words\\tools\\first\\first.exe" one
      STATUS rc OUTPUT out ERROR err)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "hello\ncaught: one word only: one\n")
    message(FATAL_ERROR "C:\\words\\tools\\first\\first.exe on the machine: status ${rc}, output [${out}]\n${err}")
  endif()
  stop_machine("${machine}")
else()
  check_files("a native install" "${WORK}/install_all/inst/opt/words"
      tools/first/first share/words/libwords.so)
endif()
check_home("${WORK}/install_all/home")
message(STATUS "the install of every program and DLL carries the DLLs each loads")
