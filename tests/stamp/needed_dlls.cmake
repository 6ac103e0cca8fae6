# cmake -DTOOL=<sk-launcher of the build host> -DDX=<tests/launch/dx> -DWALK=<dir>
#   -DCXX_PROGRAM=... -DAPISET_PROGRAM=... [-DGCRYPT_PROGRAM=...] -DSYSTEM=<system32>
#   -DCOMPILER=... -DROOTS=... -DTOOLCHAIN_DLLS=<SkToolchainDlls.cmake> -DOBJDUMP=... -DWORK=<scratch>
#   -P needed_dlls.cmake
#
# sk-launcher --needed-dlls over real programs and DLLs, a row a case: the
# lines it writes for each DLL met (KIND, NAME and the file's directory, the
# system's left out but where the row names them), its status, and the
# line that names what is wrong.
cmake_minimum_required(VERSION 3.20)
include("${TOOLCHAIN_DLLS}")
_sk_dll_dirs_of_compiler(toolchain "${COMPILER}" ${ROOTS})
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures 0)

# Damaged files: a DLL cut inside its import directory, after its first
# entry (so that the DLL it names cannot be read), and one cut inside its
# headers.
execute_process(COMMAND "${OBJDUMP}" -h "${DX}/mid/libdxmid-1.dll" OUTPUT_VARIABLE sections)
if(NOT sections MATCHES "\\.idata +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+)")
  message(FATAL_ERROR "no .idata in ${DX}/mid/libdxmid-1.dll:\n${sections}")
endif()
math(EXPR inside "0x${CMAKE_MATCH_1} + 20")
foreach(cut IN ITEMS "cut:${inside}" "short:100")
  string(REPLACE ":" ";" cut "${cut}")
  list(GET cut 0 name)
  list(GET cut 1 bytes)
  file(MAKE_DIRECTORY "${WORK}/${name}")
  execute_process(COMMAND head -c ${bytes} "${DX}/mid/libdxmid-1.dll"
      OUTPUT_FILE "${WORK}/${name}/libdxmid-1.dll" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot write ${WORK}/${name}/libdxmid-1.dll")
  endif()
endforeach()

# walk(<comment> <expected status> <expected lines> <expected error regex> ARGS...)
function(walk comment status expected error)
  execute_process(COMMAND "${TOOL}" --needed-dlls ${ARGN}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # The directory of each file, not its name: where it was found is the
  # point; KERNEL32 and msvcrt, which every program has, are left out
# where they are found.
  set(got "")
  string(REPLACE "\n" ";" out "${out}")
  foreach(line IN LISTS out)
    if(line STREQUAL "" OR line MATCHES "^system\t(KERNEL32|msvcrt)\\.dll\t.")
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields count)
    list(GET fields 0 kind)
    list(GET fields 1 name)
    set(dir "")
    if(count GREATER 2)
      list(GET fields 2 file)
      get_filename_component(dir "${file}" DIRECTORY)
    endif()
    list(APPEND got "${kind} ${name} ${dir}")
  endforeach()
  set(bad "")
  if(NOT rc STREQUAL status)
    string(APPEND bad "status ${rc}, not ${status}; ")
  endif()
  if(NOT got STREQUAL expected)
    string(REPLACE ";" "\n    " g "${got}")
    string(REPLACE ";" "\n    " e "${expected}")
    string(APPEND bad "lines\n    ${g}\n  not\n    ${e}\n")
  endif()
  if(error STREQUAL "")
    if(NOT err STREQUAL "")
      string(APPEND bad "standard error: ${err}")
    endif()
  elseif(NOT err MATCHES "${error}")
    string(APPEND bad "standard error [${err}] does not match [${error}]")
  endif()
  if(bad)
    message(SEND_ERROR "${comment}: ${bad}")
  else()
    message(STATUS "${comment}: as expected")
  endif()
endfunction()

set(sys --system-dir "${SYSTEM}")
list(GET toolchain 0 gcc_dir)
set(toolchain_args "")
foreach(dir IN LISTS toolchain)
  list(APPEND toolchain_args --search-dir "${dir}")
endforeach()

walk("the project's own DLLs, found along the search directories" 0
  "found libdxmid-1.dll ${DX}/mid;found libdxleaf-1.dll ${DX}/new" ""
  ${sys} --search-dir "${DX}/mid" --search-dir "${DX}/new" "${DX}/bin/.libs/dx_deep.exe")
walk("one already in the program's own directory is present, and still walked" 0
  "found libdxmid-1.dll ${DX}/mid;present libdxleaf-1.dll ${DX}/new" ""
  ${sys} --into "${DX}/new" --search-dir "${DX}/mid" --search-dir "${DX}/old" "${DX}/bin/.libs/dx_deep.exe")
walk("the compiler's runtime, found in the compiler's directories" 0
  "found libgcc_s_seh-1.dll ${gcc_dir};found libwinpthread-1.dll /usr/x86_64-w64-mingw32/lib;found libstdc++-6.dll ${gcc_dir}" ""
  ${sys} --search-dir "${WALK}" ${toolchain_args} "${CXX_PROGRAM}")
if(GCRYPT_PROGRAM)
  walk("a library of the sysroot, its DLLs in its bin/" 0
    "found libgcrypt-20.dll /usr/x86_64-w64-mingw32/bin;system ADVAPI32.dll ${SYSTEM};found libgpg-error-0.dll /usr/x86_64-w64-mingw32/bin;system USER32.dll ${SYSTEM};system WS2_32.dll ${SYSTEM}" ""
    ${sys} ${toolchain_args} "${GCRYPT_PROGRAM}")
else()
  message(SEND_ERROR "libgcrypt for mingw-w64 (Debian: libgcrypt-mingw-w64-dev) is not installed: "
      "the sysroot library's row did not run")
endif()
walk("one found nowhere: the DLL, what needs it and where it was looked for" 2
  "found libdxmid-1.dll ${DX}/mid"
  "^sk-launcher: libdxleaf-1.dll was not found, needed by ${DX}/mid/libdxmid-1.dll, needed by ${DX}/bin/.libs/dx_deep.exe; searched: ${DX}/bin/.libs, ${DX}/mid, ${SYSTEM}\n$"
  ${sys} --into "${DX}/bin/.libs" --search-dir "${DX}/mid" "${DX}/bin/.libs/dx_deep.exe")
if(ZLIB_PROGRAM)
  walk("a sysroot DLL that the wine prefix's system directory has too is carried" 0
    "found zlib1.dll /usr/x86_64-w64-mingw32/lib" "" ${sys} ${toolchain_args} "${ZLIB_PROGRAM}")
else()
  message(SEND_ERROR "the sysroot's zlib1.dll (Debian: libz-mingw-w64, which wine needs) is "
      "not there: the row of a DLL that wine's system directory has too did not run")
endif()
walk("a system DLL that is no known DLL, found in the system directory in its own case" 0
  "system VERSION.dll ${SYSTEM}" "" ${sys} "${SYSTEM_PROGRAM}")
walk("an API set: mapped by the loader, never looked for, though a file has its name" 0
  "api-set api-ms-win-sk-walk-l1-1-0.dll " "" ${sys} --search-dir "${WALK}" "${APISET_PROGRAM}")
walk("a known DLL with no system directory to look in is still the system's" 0
  "system KERNEL32.dll ;system msvcrt.dll ;found libdxleaf-1.dll ${DX}/new" "" "${DX}/bin/.libs/dx_leaf.exe" --search-dir "${DX}/new")
walk("a 32-bit DLL first: the wrong kind, named with what needs it" 2
  "found libdxmid-1.dll ${DX}/mid"
  "^sk-launcher: ${DX}/w32/libdxleaf-1.dll is a 32-bit x86 image \\(machine 0x14c\\), not x86-64 \\(0x8664\\), needed by ${DX}/mid/libdxmid-1.dll, needed by ${DX}/bin/.libs/dx_deep.exe\n$"
  ${sys} --search-dir "${DX}/mid" --search-dir "${DX}/w32" --search-dir "${DX}/new" "${DX}/bin/.libs/dx_deep.exe")
walk("a DLL that imports itself: a cycle, walked once" 0
  "found libdxmid-1.dll ${DX}/mid;found libdxleaf-1.dll ${DX}/loop" ""
  ${sys} --search-dir "${DX}/mid" --search-dir "${DX}/loop" "${DX}/bin/.libs/dx_deep.exe")
walk("a DLL cut short: its import directory cannot be read to the end" 2
  "found libdxmid-1.dll ${WORK}/cut"
  "^sk-launcher: the import directory of ${WORK}/cut/libdxmid-1.dll is damaged"
  ${sys} --search-dir "${WORK}/cut" --search-dir "${DX}/new" "${DX}/bin/.libs/dx_deep.exe")
walk("a DLL cut inside its headers is no Windows image" 2
  ""
  "^sk-launcher: ${WORK}/short/libdxmid-1.dll is not a Windows image, needed by ${DX}/bin/.libs/dx_deep.exe\n$"
  ${sys} --search-dir "${WORK}/short" "${DX}/bin/.libs/dx_deep.exe")
walk("a program that is no file" 2 "" "^sk-launcher: cannot read '${WORK}/none.exe': "
  ${sys} "${WORK}/none.exe")
walk("no program" 2 "" "^sk-launcher: --needed-dlls needs at least one program\n$" ${sys})
walk("an option it does not take" 2 "" "^sk-launcher: --needed-dlls takes --into, --search-dir and --system-dir, not '--lib-path-dir'\n$"
  --lib-path-dir "${DX}/new" "${DX}/bin/.libs/dx_leaf.exe")

# An empty word, which the rows' lists cannot carry.
execute_process(COMMAND "${TOOL}" --needed-dlls --search-dir "" "${DX}/bin/.libs/dx_leaf.exe"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR
   NOT err STREQUAL "sk-launcher: option --search-dir needs a directory, not an empty word\n")
  message(SEND_ERROR "an empty directory: status ${rc}, output [${out}], standard error [${err}]")
endif()
