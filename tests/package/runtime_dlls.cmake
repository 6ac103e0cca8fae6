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
  # No bcrypt.dll, version.dll, iphlpapi.dll either, which every Windows
  # has; zlib1.dll, which only wine's system directory has, and
  # libtarget.dll, which only a forwarder names, are carried.
  set(expected bin/crypt_lib.exe bin/crypt_pc.exe bin/cxxapp.exe bin/fwdapp.exe
      bin/libcxxlib.dll bin/libfwd.dll bin/libgcc_s_seh-1.dll bin/libgcrypt-20.dll
      bin/libgomp-1.dll bin/libgpg-error-0.dll bin/libstdc++-6.dll bin/libtarget.dll
      bin/libwinpthread-1.dll bin/omp.exe bin/winlibs.exe bin/zlib1.dll lib/libcxxlib.dll.a
      lib/libfwd.dll.a)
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
  if(rc EQUAL 0 OR NOT err MATCHES "sk-launcher: libgone\\.dll was not found, needed by [^\n]*needs_gone\\.exe; searched: [^\n]*, ${inst}/bin\n")
    message(FATAL_ERROR "the install of a program whose DLL is gone: status ${rc}\n${out}${err}")
  endif()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "a native install of the component gone failed:\n${out}${err}")
endif()
# The failed component's program stays; the installs below hold none.
file(REMOVE "${inst}/bin/needs_gone${exe}")

if(WINEPREFIX)
  # The vendor's DLL with a hostile import written over its own: a list
  # line injected through an API set's name, naming a file of the build
  # host, then a name that leaves the search directory for another. Each install of the
  # component fails naming the DLL that imports it, and writes nothing.
  set(host "${WORK}/runtime/host")
  file(MAKE_DIRECTORY "${host}")
  file(WRITE "${host}/secret.dll" "the build host's own file\n")
  file(GLOB vendor_dep RELATIVE "${build}" "${build}/sk-name-to-overwrite-*.dll")
  file(READ "${build}/libvendor.dll" vendor_hex HEX)
  string(HEX "${vendor_dep}" placeholder)
  string(FIND "${vendor_hex}" "${placeholder}" at)
  if(at LESS 0 OR NOT vendor_dep)
    message(FATAL_ERROR "no import of sk-name-to-overwrite-*.dll in ${build}/libvendor.dll")
  endif()
  math(EXPR at "${at} / 2")
  string(LENGTH "${vendor_dep}" room)
  file(COPY_FILE "${build}/libvendor.dll" "${WORK}/runtime/libvendor.dll")
  # A short name of a host file: the import's room is the placeholder's.
  foreach(name IN ITEMS "api-ms-win-core-x\nfound\tz\t/etc/passwd\n" "../host/secret.dll")
    string(HEX "${name}" hex)
    string(LENGTH "${name}" n)
    if(NOT n LESS room)
      message(FATAL_ERROR "the hostile name ${name} is longer than ${vendor_dep}")
    endif()
    while(n LESS room)
      string(APPEND hex 00)
      math(EXPR n "${n} + 1")
    endwhile()
    string(REGEX REPLACE "(..)" "\\\\x\\1" format "${hex}")
    file(COPY_FILE "${WORK}/runtime/libvendor.dll" "${build}/libvendor.dll")
    execute_process(COMMAND printf "${format}"
        COMMAND dd "of=${build}/libvendor.dll" bs=1 seek=${at} conv=notrunc status=none
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot write into ${build}/libvendor.dll")
    endif()
    set(vendor_inst "${WORK}/runtime/vendor/prefix")
    file(REMOVE_RECURSE "${WORK}/runtime/vendor")
    run("installing the component vendor" 10 COMMAND "${CMAKE_COMMAND}" --install "${build}"
        --prefix "${vendor_inst}" --component vendor STATUS rc OUTPUT out ERROR err)
    string(REPLACE "\n" "\\n" told "${name}")
    string(REPLACE "\t" "\\t" told "${told}")
    file(GLOB_RECURSE written LIST_DIRECTORIES false RELATIVE "${WORK}/runtime/vendor" "${WORK}/runtime/vendor/*")
    string(FIND "${err}" "sk-launcher: the DLL name '${told}' imported by ${build}/libvendor.dll is no file name" said)
    if(rc EQUAL 0 OR said LESS 0 OR NOT written STREQUAL "prefix/uses_vendor.exe")
      message(FATAL_ERROR "the install of a hostile import [${told}]: status ${rc}, "
          "wrote [${written}]\n${out}${err}")
    endif()
  endforeach()
  file(COPY_FILE "${WORK}/runtime/libvendor.dll" "${build}/libvendor.dll")
  message(STATUS "hostile imports: refused, nothing written but the program")
endif()

# The files under <dir> as find lists them (a glob would read a [ in its
# path as a pattern), sorted, in <out>.
function(find_files out dir)
  run("find" 5 DIR "${dir}" COMMAND find . -type f STATUS rc OUTPUT got ERROR err)
  string(REGEX REPLACE "(^|\n)[.]/" "\\1" got "${got}")
  string(STRIP "${got}" got)
  string(REPLACE "\n" ";" got "${got}")
  list(SORT got)
  set(${out} "${got}" PARENT_SCOPE)
endfunction()

# <dir> holds the same files as <like>, byte for byte; no symbolic link.
function(same_install what dir like)
  find_files(got "${dir}")
  find_files(want "${like}")
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${what}: ${dir} holds\n  ${got}\nnot\n  ${want}")
  endif()
  foreach(file IN LISTS want)
    if(IS_SYMLINK "${dir}/${file}")
      message(FATAL_ERROR "${what}: ${dir}/${file} is a symbolic link")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${dir}/${file}" "${like}/${file}"
        RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${what}: ${dir}/${file} is not ${like}/${file}")
    endif()
  endforeach()
endfunction()

if(WINEPREFIX)
  # A prefix whose name a CMake list or a shell would cut, holding what an
  # install killed half way would have left (libstdc++-6.dll cut short),
  # with the project's DLL a symbolic link in the build tree: the install
  # is the plain prefix's, each DLL a whole file.
  set(odd "${WORK}/runtime/odd [1];$x 'q\"ü]")
  file(MAKE_DIRECTORY "${odd}/bin")
  file(STRINGS "${build}/CMakeCache.txt" line REGEX "^CMAKE_STRIP:[A-Z]+=")
  string(REGEX REPLACE "^[^=]*=" "" CMAKE_STRIP "${line}")
  execute_process(COMMAND x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll
      OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND head -c 100000 "${libstdcxx}" OUTPUT_FILE "${odd}/bin/libstdc++-6.dll"
      RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot cut ${libstdcxx} into ${odd}/bin")
  endif()
  file(MAKE_DIRECTORY "${build}/real")
  file(RENAME "${build}/libcxxlib.dll" "${build}/real/libcxxlib.dll")
  file(CREATE_LINK "real/libcxxlib.dll" "${build}/libcxxlib.dll" SYMBOLIC)
  # Not through run(): its command is a list, which the prefix would cut.
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${odd}"
          --component Unspecified
      TIMEOUT 10 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "installing into ${odd}: ${rc}\n${out}${err}")
  endif()
  same_install("the install into an odd prefix" "${odd}" "${inst}")
  file(REMOVE "${build}/libcxxlib.dll")
  file(RENAME "${build}/real/libcxxlib.dll" "${build}/libcxxlib.dll")

  # --strip strips the carried DLLs as the project's own, and the same
  # DLL into the same bytes: installed again, they are up to date.
  set(stripped "${WORK}/runtime/stripped")
  run("installing with --strip" 20 COMMAND "${CMAKE_COMMAND}" --install "${build}"
      --prefix "${stripped}" --component Unspecified --strip)
  run("installing with --strip again" 20 COMMAND "${CMAKE_COMMAND}" --install "${build}"
      --prefix "${stripped}" --component Unspecified --strip OUTPUT out STATUS rc ERROR err)
  if(NOT out MATCHES "Up-to-date: [^\n]*/bin/libstdc[+][+]-6[.]dll\n")
    message(FATAL_ERROR "a second install with --strip copied libstdc++-6.dll again:\n${out}${err}")
  endif()
  # The project's own programs, which CMake strips with the time it runs,
  # as every strip below: one time for all.
  set(ENV{SOURCE_DATE_EPOCH} 1700000000)
  run("installing with --strip" 20 COMMAND "${CMAKE_COMMAND}" --install "${build}"
      --prefix "${stripped}" --component Unspecified --strip)
  run("stripping libstdc++-6.dll" 10 COMMAND "${CMAKE_STRIP}" -o "${WORK}/runtime/libstdc++-6.dll"
      "${libstdcxx}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${stripped}/bin/libstdc++-6.dll"
      "${WORK}/runtime/libstdc++-6.dll" RESULT_VARIABLE differ)
  file(SIZE "${stripped}/bin/libstdc++-6.dll" small)
  file(SIZE "${libstdcxx}" large)
  if(NOT differ EQUAL 0 OR NOT small LESS large)
    message(FATAL_ERROR "${stripped}/bin/libstdc++-6.dll (${small} bytes) is not ${libstdcxx} "
        "(${large} bytes) stripped")
  endif()

  # Killed half way, between a DLL's copy and its rename, at the third DLL:
  # what it has put in place is whole, and the install run again gives the
  # stripped one, whose programs run on a machine without the toolchain.
  set(killed "${WORK}/runtime/killed")
  set(ENV{STRIP} "${CMAKE_STRIP}")
  set(ENV{SK_KILL_AT} 3)
  set(ENV{SK_KILL_COUNT} "${WORK}/runtime/kill-count")
  file(REMOVE "$ENV{SK_KILL_COUNT}")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DCMAKE_INSTALL_PREFIX=${killed}"
          -DCMAKE_INSTALL_DO_STRIP=1 -DCMAKE_INSTALL_COMPONENT=Unspecified
          "-DCMAKE_STRIP=${CMAKE_CURRENT_LIST_DIR}/kill_strip.sh" -P "${build}/cmake_install.cmake"
      TIMEOUT 20 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ "$ENV{SK_KILL_COUNT}" calls)
  if(rc EQUAL 0 OR NOT calls EQUAL 3)
    message(FATAL_ERROR "the install to kill: status ${rc}, ${calls} strips\n${out}${err}")
  endif()
  find_files(left "${killed}")
  set(whole 0)
  foreach(file IN LISTS left)
    if(file MATCHES "[.]sk-install$")
      continue()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${killed}/${file}" "${stripped}/${file}"
        RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "the install killed half way left ${killed}/${file} unlike ${stripped}/${file}")
    endif()
    if(file MATCHES "[.]dll$")
      math(EXPR whole "${whole} + 1")
    endif()
  endforeach()
  run("the killed install again" 20 COMMAND "${CMAKE_COMMAND}" --install "${build}"
      --prefix "${killed}" --component Unspecified --strip)
  same_install("the killed install run again" "${killed}" "${stripped}")
  message(STATUS "killed half way (${whole} DLLs in place), then run again: the stripped install")

  # A machine without the toolchain.
  set(machine "${WORK}/runtime/machine")
  make_machine("${machine}" "${killed}" app)
  foreach(program IN ITEMS cxxapp omp crypt_pc crypt_lib winlibs fwdapp)
    run("${program} installed on the machine" 10 DIR "${machine}/drive_c"
        COMMAND "${package_dir}/wine-run" "${machine}" "C:\\app\\bin\\${program}.exe" a
        STATUS rc OUTPUT out ERROR err)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(program STREQUAL "cxxapp")
      set(want "caught: no b in a\n")
    elseif(program STREQUAL "omp")
      set(want "sum 5050\n")
    elseif(program STREQUAL "fwdapp")
      set(want "fwd 7\n")
    elseif(program STREQUAL "winlibs")
      set(want "zlib <its version>\n")
    else()
      set(want "sha256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n")
    endif()
    if(NOT rc EQUAL 0 OR NOT (out STREQUAL want OR
        (program STREQUAL "winlibs" AND out MATCHES "^zlib [0-9.]+\n$")))
      message(FATAL_ERROR "C:\\app\\bin\\${program}.exe on the machine: status ${rc}, output [${out}], not [${want}]\n${err}")
    endif()
  endforeach()
  stop_machine("${machine}")
endif()
check_home("${WORK}/runtime/home")
message(STATUS "the runtime consumer's programs run through their launchers and installed")
