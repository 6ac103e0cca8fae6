# cmake -DTOOL=<sk-launcher of the build host> -DDX=<tests/launch/dx> -DWALK=<dir>
#   -DCXX_PROGRAM=... -DAPISET_PROGRAM=... [-DGCRYPT_PROGRAM=...] -DSYSTEM=<system32>
#   -DCOMPILER=... -DROOTS=... -DTOOLCHAIN_DLLS=<SkToolchainDlls.cmake> -DOBJDUMP=... -DNM=...
#   -DCRAFTED_PROGRAM=... -DLATER_PROGRAM=... -DWORK=<scratch>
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

# put_bytes(<file> <offset> <hex>): the bytes <hex> written over <file>'s
# from <offset> on.
function(put_bytes file offset hex)
  string(REGEX REPLACE "(..)" "\\\\x\\1" format "${hex}")
  execute_process(COMMAND printf "${format}"
      COMMAND dd "of=${file}" bs=1 seek=${offset} conv=notrunc status=none
      RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot write into ${file} at ${offset}")
  endif()
endfunction()

# <out>: the 32-bit value as little-endian hex.
function(le32_hex out value)
  math(EXPR value "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${value}" 2 -1 value)
  string(LENGTH "${value}" n)
  while(n LESS 8)
    string(PREPEND value 0)
    math(EXPR n "${n} + 1")
  endwhile()
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Copies of the crafted program, each with another DLL name written over
# its import's (and NULs after it): crafted_<i>.exe.
get_filename_component(crafted_dll_name "${CRAFTED_PROGRAM}" DIRECTORY)
file(GLOB crafted_dll_name RELATIVE "${crafted_dll_name}" "${crafted_dll_name}/sk-crafted-name-*.dll")
file(READ "${CRAFTED_PROGRAM}" program_hex HEX)
string(HEX "${crafted_dll_name}" placeholder)
string(FIND "${program_hex}" "${placeholder}" at)
if(at LESS 0 OR NOT crafted_dll_name)
  message(FATAL_ERROR "no import of sk-crafted-name-*.dll in ${CRAFTED_PROGRAM}")
endif()
math(EXPR at "${at} / 2")
string(LENGTH "${crafted_dll_name}" room)
function(crafted out index name)
  set(file "${WORK}/crafted_${index}.exe")
  file(COPY_FILE "${CRAFTED_PROGRAM}" "${file}")
  string(HEX "${name}" hex)
  string(LENGTH "${name}" n)
  if(NOT n LESS room)
    message(FATAL_ERROR "the crafted name ${name} is too long")
  endif()
  while(n LESS room)
    string(APPEND hex 00)
    math(EXPR n "${n} + 1")
  endwhile()
  put_bytes("${file}" ${at} "${hex}")
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

# The delay-loading program with its delay-load directory filled in: the
# entry that dlltool's import library holds, one entry long.
file(COPY_FILE "${LATER_PROGRAM}" "${WORK}/later.exe")
execute_process(COMMAND "${NM}" "${LATER_PROGRAM}" OUTPUT_VARIABLE symbols)
execute_process(COMMAND "${OBJDUMP}" -p "${LATER_PROGRAM}" OUTPUT_VARIABLE headers)
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __DELAY_IMPORT_DESCRIPTOR_" descriptor "${symbols}")
set(descriptor "${CMAKE_MATCH_1}")
string(REGEX MATCH "ImageBase[ \t]+([0-9a-f]+)" base "${headers}")
set(base "${CMAKE_MATCH_1}")
if(NOT descriptor OR NOT base)
  message(FATAL_ERROR "no delay-load entry in ${LATER_PROGRAM}")
endif()
math(EXPR descriptor_rva "0x${descriptor} - 0x${base}")
file(READ "${LATER_PROGRAM}" lfanew OFFSET 60 LIMIT 4 HEX)
string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" lfanew "${lfanew}")
math(EXPR directory "0x${lfanew} + 24 + 112 + 13 * 8")
le32_hex(rva_hex ${descriptor_rva})
le32_hex(size_hex 32)
put_bytes("${WORK}/later.exe" ${directory} "${rva_hex}${size_hex}")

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
walk("one only in the program's own directory is present, and still walked" 0
  "found libdxmid-1.dll ${DX}/mid;present libdxleaf-1.dll ${DX}/new" ""
  ${sys} --into "${DX}/new" --search-dir "${DX}/mid" "${DX}/bin/.libs/dx_deep.exe")
walk("one there and along the search directories: the search directory's, which replaces it" 0
  "found libdxmid-1.dll ${DX}/mid;found libdxleaf-1.dll ${DX}/old" ""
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
  "^sk-launcher: libdxleaf-1.dll was not found, needed by ${DX}/mid/libdxmid-1.dll, needed by ${DX}/bin/.libs/dx_deep.exe; searched: ${DX}/mid, ${DX}/bin/.libs\n$"
  ${sys} --into "${DX}/bin/.libs" --search-dir "${DX}/mid" "${DX}/bin/.libs/dx_deep.exe")
if(ZLIB_PROGRAM)
  walk("a sysroot DLL that the wine prefix's system directory has too is carried" 0
    "found zlib1.dll /usr/x86_64-w64-mingw32/lib" "" ${sys} ${toolchain_args} "${ZLIB_PROGRAM}")
  walk("the same with the toolchain's directories forgotten: found nowhere, though wine has one" 2
    "" "^sk-launcher: zlib1.dll was not found, needed by ${ZLIB_PROGRAM}; searched: ${WALK}\n$"
    ${sys} --search-dir "${WALK}" "${ZLIB_PROGRAM}")
else()
  message(SEND_ERROR "the sysroot's zlib1.dll (Debian: libz-mingw-w64, which wine needs) is "
      "not there: the row of a DLL that wine's system directory has too did not run")
endif()
walk("Windows' own DLLs that are no known DLLs, told where a system directory has them" 0
  "system bcrypt.dll ${SYSTEM};system IPHLPAPI.DLL ${SYSTEM};system VERSION.dll ${SYSTEM}" ""
  ${sys} "${SYSTEM_PROGRAM}")
walk("the same without any system directory: the same kinds, no files" 0
  "system bcrypt.dll ;system IPHLPAPI.DLL ;system KERNEL32.dll ;system msvcrt.dll ;system VERSION.dll "
  "" "${SYSTEM_PROGRAM}")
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
walk("a launcher's option, named as one" 2 "" "^sk-launcher: --lib-path-dir belongs to a launcher's options, not to --needed-dlls, which takes --into, --search-dir and --system-dir\n$"
  --lib-path-dir "${DX}/new" "${DX}/bin/.libs/dx_leaf.exe")

walk("a delay-loaded DLL and the DLL a forwarded export names: walked as imports" 0
  "found libwalkforward.dll ${WALK};found libwalkdelayed.dll ${WALK};found libwalktarget.dll ${WALK}" ""
  ${sys} --search-dir "${WALK}" "${WORK}/later.exe")
walk("without a delay-load directory (GNU ld leaves it empty) the delay-loaded DLL is not seen" 0
  "found libwalkforward.dll ${WALK};found libwalktarget.dll ${WALK}" ""
  ${sys} --search-dir "${WALK}" "${LATER_PROGRAM}")

# Crafted import names, each in a copy of a program, a row a name: the name
# as sk-launcher tells it (escaped), and a file that a name reaching out of
# the search directory would find. Nothing is listed but the system's, and
# one line names the import and its file.
file(MAKE_DIRECTORY "${WORK}/a/b" "${WORK}/x")
file(COPY_FILE "${DX}/new/libdxleaf-1.dll" "${WORK}/x/y.dll")
file(COPY_FILE "${DX}/new/libdxleaf-1.dll" "${WORK}/a/b/y.dll")
set(host_file "${WORK}/x/y.dll")
set(crafted_rows
  # A line of the list injected through an API set's name.
  "api-ms-win-core-x\nfound\tz\t${host_file}\n|api-ms-win-core-x\\nfound\\tz\\t${host_file}\\n"
  # Out of the search directory, relative and absolute.
  "../../x/y.dll|../../x/y.dll"
  "${host_file}|${host_file}"
  # A directory, not a file in it.
  "..|.."
  ".|."
  # A subdirectory, a drive, a stream, a Windows separator.
  "b/y.dll|b/y.dll"
  "C:y.dll|C:y.dll"
  "y.dll:stream|y.dll:stream"
  "x\\y.dll|x\\\\y.dll"
  # Control characters that no file name holds.
  "y\r.dll|y\\r.dll"
  "<SOH>y.dll|\\x01y.dll"
  # Wildcards.
  "*.dll|*.dll")
set(index 0)
foreach(row IN LISTS crafted_rows)
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" 0 ${bar} name)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${row}" ${bar} -1 told)
  # <SOH> in a row stands for that byte, which a CMake string can hold.
  string(ASCII 1 one)
  string(REPLACE "<SOH>" "${one}" name "${name}")
  crafted(program ${index} "${name}")
  math(EXPR index "${index} + 1")
  execute_process(COMMAND "${TOOL}" --needed-dlls --search-dir "${WORK}/a/b" --into "${WORK}/a/b"
          "${program}"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "system\t(KERNEL32|msvcrt)\\.dll\t\n" "" others "${out}")
  set(want "sk-launcher: the DLL name '${told}' imported by ${program} is no file name\n")
  if(NOT rc EQUAL 2 OR NOT others STREQUAL "" OR NOT err STREQUAL want)
    message(SEND_ERROR "the crafted name [${told}]: status ${rc}, output [${out}], "
        "standard error [${err}], not [${want}]")
  else()
    message(STATUS "the crafted name [${told}]: refused, nothing listed")
  endif()
endforeach()

# A search directory whose name holds a tab and a line feed: its line is
# still one line of three fields, the file's name escaped.
set(odd "${WORK}/tab\tand\nline")
file(MAKE_DIRECTORY "${odd}")
file(COPY_FILE "${DX}/new/libdxleaf-1.dll" "${odd}/libdxleaf-1.dll")
execute_process(COMMAND "${TOOL}" --needed-dlls --search-dir "${odd}" "${DX}/bin/.libs/dx_leaf.exe"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(want "system\tKERNEL32.dll\t\nsystem\tmsvcrt.dll\t\nfound\tlibdxleaf-1.dll\t${WORK}/tab\\tand\\nline/libdxleaf-1.dll\n")
if(NOT rc EQUAL 0 OR NOT out STREQUAL want OR NOT err STREQUAL "")
  message(SEND_ERROR "a directory with a tab and a line feed: status ${rc}, output [${out}], "
      "not [${want}], standard error [${err}]")
endif()

# An empty word, which the rows' lists cannot carry.
execute_process(COMMAND "${TOOL}" --needed-dlls --search-dir "" "${DX}/bin/.libs/dx_leaf.exe"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR
   NOT err STREQUAL "sk-launcher: option --search-dir needs a directory, not an empty word\n")
  message(SEND_ERROR "an empty directory: status ${rc}, output [${out}], standard error [${err}]")
endif()
