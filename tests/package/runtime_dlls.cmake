# cmake -DWORK=<scratch> -DCONSUMERS=<tests/consumers> -DGENERATOR=<gen>
#       [-DWINEPREFIX=<dir>] -P runtime_dlls.cmake
#
# The consumer tests/consumers/runtime-dlls, whose programs
# need the compiler's runtime DLLs and a sysroot library, built against the
# installed package (cross-compiled with its toolchain file when WINEPREFIX
# is given), its tests run through the launchers; then installed, with
# exactly the DLLs its programs need beside them, and, under wine, run from
# drive C: of a copy of the prefix that has no drive Z:, a Windows machine
# without the toolchain (the limits of its children add up to 180 s, its
# test's timeout). A DLL removed from the build tree fails its
# component's install in a line that names it.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(src "${WORK}/runtime/src")
set(build "${WORK}/runtime/build")
set(inst "${WORK}/runtime/inst")
file(REMOVE_RECURSE "${WORK}/runtime")
file(COPY "${CONSUMERS}/runtime-dlls/" DESTINATION "${src}")
empty_home("${WORK}/runtime/home")
set(configure "${CMAKE_COMMAND}" -S "${src}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" ${cross_args})
run("configuring the runtime consumer" 20 COMMAND ${configure})
run("building the runtime consumer" 30 COMMAND "${CMAKE_COMMAND}" --build "${build}")
run("ctest of the runtime consumer" 20 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}"
    --output-on-failure --timeout 20)

if(WINEPREFIX)
  # Alone, each program misses the DLLs that its launcher finds.
  foreach(program IN ITEMS cxxapp omp crypt_pc crypt_lib)
    run("${program} alone" 5 COMMAND ${emulator} "${build}/.libs/${program}.exe"
        STATUS rc OUTPUT out ERROR err)
    if(rc EQUAL 0)
      message(FATAL_ERROR "${build}/.libs/${program}.exe ran without its launcher:\n${out}")
    endif()
  endforeach()
endif()

file(REMOVE "${build}/libgone.dll" "${build}/libgone.so")
run("installing the runtime consumer" 10 COMMAND "${CMAKE_COMMAND}" --install "${build}"
    --prefix "${inst}" --component Unspecified OUTPUT out ERROR err STATUS rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the install failed:\n${out}${err}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${inst}" "${inst}/*")
list(SORT installed)
if(WINEPREFIX)
  # The programs, the project's DLL, and what they load that is not the
  # system's: no kernel32.dll, msvcrt.dll, user32.dll, advapi32.dll, ws2_32.dll.
  set(expected bin/crypt_lib.exe bin/crypt_pc.exe bin/cxxapp.exe bin/libcxxlib.dll
      bin/libgcc_s_seh-1.dll bin/libgcrypt-20.dll bin/libgomp-1.dll bin/libgpg-error-0.dll
      bin/libstdc++-6.dll bin/libwinpthread-1.dll bin/omp.exe lib/libcxxlib.dll.a)
else()
  # Natively the walk installs nothing, and says nothing.
  set(expected bin/cxxapp bin/omp lib/libcxxlib.so)
  if(out MATCHES "sk_install_dlls|sk-launcher")
    message(FATAL_ERROR "a native install told of the DLLs:\n${out}")
  endif()
endif()
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}\n${out}")
endif()

if(WINEPREFIX)
  # A project DLL that only sk_install_dlls installs, named like a sysroot
  # one: the project's is the one installed.
  run("installing the component shadow" 10 COMMAND "${CMAKE_COMMAND}" --install "${build}"
      --prefix "${inst}" --component shadow STATUS rc OUTPUT out ERROR err)
  file(GLOB shadowed RELATIVE "${inst}/shadow" "${inst}/shadow/*")
  list(SORT shadowed)
  if(NOT rc EQUAL 0 OR NOT shadowed STREQUAL "libgpg-error-0.dll;shadow.exe")
    message(FATAL_ERROR "the component shadow: status ${rc}, installed [${shadowed}]\n${out}${err}")
  endif()
  file(SHA256 "${inst}/shadow/libgpg-error-0.dll" got)
  file(SHA256 "${build}/shadow/libgpg-error-0.dll" want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${inst}/shadow/libgpg-error-0.dll is not the project's ${build}/shadow/libgpg-error-0.dll")
  endif()
  file(REMOVE_RECURSE "${inst}/shadow")
endif()

# The component whose DLL is gone: one line names the DLL, the program, the
# directories searched.
run("installing the component gone" 10 COMMAND "${CMAKE_COMMAND}" --install "${build}"
    --prefix "${inst}" --component gone STATUS rc OUTPUT out ERROR err)
if(WINEPREFIX)
  if(rc EQUAL 0 OR NOT err MATCHES "sk-launcher: libgone\\.dll was not found, needed by [^\n]*needs_gone\\.exe; searched: ${inst}/bin, ")
    message(FATAL_ERROR "the install of a program whose DLL is gone: status ${rc}\n${out}${err}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "a native install of the component gone failed:\n${out}${err}")
endif()

if(WINEPREFIX)
  # A machine without the toolchain.
  set(machine "${WORK}/runtime/machine")
  make_machine("${machine}" "${inst}" app)
  foreach(program IN ITEMS cxxapp omp crypt_pc crypt_lib)
    run("${program} installed on the machine" 10 DIR "${machine}/drive_c"
        COMMAND "${package_dir}/wine-run" "${machine}" "C:\\app\\bin\\${program}.exe" a
        STATUS rc OUTPUT out ERROR err)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(program STREQUAL "cxxapp")
      set(want "caught: no b in a\n")
    elseif(program STREQUAL "omp")
      set(want "sum 5050\n")
    else()
      set(want "sha256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n")
    endif()
    if(NOT rc EQUAL 0 OR NOT out STREQUAL want)
      message(FATAL_ERROR "C:\\app\\bin\\${program}.exe on the machine: status ${rc}, output [${out}], not [${want}]\n${err}")
    endif()
  endforeach()
  stop_machine("${machine}")
endif()
check_home("${WORK}/runtime/home")
message(STATUS "the runtime consumer's programs run through their launchers and installed")
