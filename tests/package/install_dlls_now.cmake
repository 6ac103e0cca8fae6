# package.install_dlls_now: the install-time work of sk_install_dlls, the
# installed SkInstallDlls.cmake's _sk_install_dlls_now, run under cmake -P
# as the install script runs it (the code of _sk_install_dlls_code, its
# values file written as the build system writes it), against a fake
# sk-launcher: a shell script that records its arguments and prints a list
# it is given. No project, no Windows tree. Every path holds [, ]], ;, $
# and a space, which a CMake list would cut or a script's text misread.
cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

set(base "${WORK}/install_dlls_now")
file(REMOVE_RECURSE "${base}")
file(MAKE_DIRECTORY "${base}")

# The driver of one case, in a cmake -P of its own, so that a refusal is
# seen as the install would show it. Its case's files are in CASE_DIR.
file(WRITE "${base}/driver.cmake" [==[
cmake_minimum_required(VERSION 3.21)
include("${PACKAGE_DIR}/SkInstallDlls.cmake")
set(odd "[x]] a;b $y")
set(tool_dir "${CASE_DIR}/tool ${odd}")
set(CMAKE_INSTALL_PREFIX "${CASE_DIR}/prefix ${odd}")
set(ENV{DESTDIR} "${CASE_DIR}/dest ${odd}")
set(walked prog.exe)
include("${CASE_DIR}/case.cmake")
set(CMAKE_INSTALL_CONFIG_NAME "${config}")
set(values "")
_sk_value_line(values TOOL "${tool_dir}/sk-launcher")
foreach(file IN LISTS walked)
  _sk_value_line(values FILE "${CASE_DIR}/${file}")
endforeach()
_sk_value_line(values SEARCH "${CASE_DIR}/lib ${odd}")
# A list of files, as $<TARGET_RUNTIME_DLLS> gives it: a ; would cut it.
_sk_value_line(values LIBRARIES "${CASE_DIR}/dlls [x] $y/libdep.dll")
file(WRITE "${CASE_DIR}/install-dlls-Release.values" "${values}")
set(words "")
if(manifest)
  string(APPEND words " MANIFEST")
else()
  _sk_script_word(words INTO "bin ${odd}")
endif()
_sk_script_word(words VALUES_OF_CONFIG "${CASE_DIR}/install-dlls-")
_sk_script_word(words SEARCH "${CASE_DIR}/more ${odd}")
set(CMAKE_STRIP "")
_sk_install_dlls_code(code "${words}")
cmake_language(EVAL CODE "${code}")
file(WRITE "${CASE_DIR}/manifest" "${CMAKE_INSTALL_MANIFEST_FILES}")
]==])

# The fake sk-launcher: its arguments, one a line, appended to args; then
# the list of the file list, the lines of stderr and the status of status.
set(fake [==[#!/bin/sh
here=$(dirname "$0")
for word in "$@"; do printf '%s\n' "$word"; done >>"$here/args"
cat "$here/list"
if [ -f "$here/stderr" ]; then cat "$here/stderr" >&2; fi
exit "$(cat "$here/status")"
]==])

set(odd "[x]] a;b $y")
# <case> <status> <what it must say (a regular expression)> <the list that
# sk-launcher prints> <the case's settings, read by the driver>. The
# table's texts hold no ; or bracket, which would cut its list: @D@ is the
# case's directory, @ODD@ the odd part of each path, @ODDRE@ a regular
# expression of it. Each case has a DLL in two search directories.
set(cases
    copies 0 "Installing: .*/bin @ODDRE@/libdep[.]dll"
    "found\tlibdep.dll\t@D@/dlls [x] $y/libdep.dll\nfound\tliba.dll\t@D@/lib @ODD@/liba.dll\nsystem\tKERNEL32.dll\t\n"
    ""
    outside 1 "sk-launcher named a file outside the search directories: /etc/passwd"
    "found\tpasswd\t/etc/passwd\n"
    ""
    dotted 1 "sk-launcher named a file outside the search directories: .*/lib @ODDRE@/[.][.]/liba[.]dll"
    "found\tliba.dll\t@D@/lib @ODD@/../liba.dll\n"
    ""
    fails 1 "sk-launcher: libgone.dll was not found, needed by prog.exe.*not every DLL could be installed"
    ""
    "file(WRITE \"\${tool_dir}/stderr\" \"sk-launcher: libgone.dll was not found, needed by prog.exe\\n\")\nfile(WRITE \"\${tool_dir}/status\" 2)"
    no_config 1 "the build tree has no configuration Debug: .*/install-dlls-Debug[.]values is missing"
    ""
    "set(config Debug)"
    manifest 0 "Installing: .*/prefix [[]x[]] [$]y/two/liba[.]dll"
    "found\tliba.dll\t@D@/lib @ODD@/liba.dll\n"
    "set(manifest ON)\nset(CMAKE_INSTALL_PREFIX \"\${CASE_DIR}/prefix [x] $y\")\nforeach(file IN ITEMS one/a.exe one/notes.txt two/b.dll one/c.EXE)\n  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/\${file}\")\nendforeach()")
set(failed "")
while(cases)
  list(POP_FRONT cases case status said list settings)
  set(dir "${base}/${case}")
  string(REPLACE "@D@" "${dir}" list "${list}")
  string(REPLACE "@ODD@" "${odd}" list "${list}")
  string(REPLACE "@ODDRE@" "[[]x[]][]] a;b [$]y" said "${said}")
  set(tool_dir "${dir}/tool ${odd}")
  file(MAKE_DIRECTORY "${tool_dir}" "${dir}/lib ${odd}" "${dir}/dlls [x] $y" "${dir}/more ${odd}")
  file(WRITE "${tool_dir}/sk-launcher" "${fake}")
  file(CHMOD "${tool_dir}/sk-launcher" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(WRITE "${tool_dir}/list" "${list}")
  file(WRITE "${tool_dir}/status" 0)
  file(WRITE "${dir}/lib ${odd}/liba.dll" "liba of ${case}")
  file(WRITE "${dir}/dlls [x] $y/libdep.dll" "libdep of ${case}")
  file(WRITE "${dir}/case.cmake" "set(config Release)\nset(manifest OFF)\n${settings}\n")
  # Two runs, the second over the first's install.
  foreach(run IN ITEMS 1 2)
    run("${case}" 20 COMMAND "${CMAKE_COMMAND}" "-DPACKAGE_DIR=${package_dir}" "-DCASE_DIR=${dir}"
        -P "${base}/driver.cmake" STATUS rc OUTPUT out ERROR err)
    set(out "${out}${err}")
    string(REGEX REPLACE "\n *" " " flat "${out}")
      if(NOT rc EQUAL status AND NOT (rc GREATER 0 AND status GREATER 0))
      list(APPEND failed "${case} (run ${run}): status ${rc}, not ${status}:\n${out}")
      break()
    endif()
    if(NOT flat MATCHES "${said}" AND NOT (run EQUAL 2 AND status EQUAL 0))
      list(APPEND failed "${case} (run ${run}) does not say '${said}':\n${out}")
    endif()
    if(run EQUAL 2 AND status EQUAL 0 AND (NOT out MATCHES "Up-to-date: " OR out MATCHES "Installing: "))
      list(APPEND failed "${case}: a second install is not up to date:\n${out}")
    endif()
  endforeach()
  set(args "")
  if(EXISTS "${tool_dir}/args")
    file(READ "${tool_dir}/args" args)
  endif()
  set(dest "${dir}/dest ${odd}")
  set(prefix "${dir}/prefix ${odd}")
  set(search "--search-dir\n${dir}/lib ${odd}\n--search-dir\n${dir}/dlls [x] $y\n--search-dir\n${dir}/more ${odd}\n")
  if(case STREQUAL "no_config")
    set(expected_args "")
  elseif(case STREQUAL "manifest")
    # The manifest is CMake's list, which a ; in its prefix would cut.
    set(prefix "${dir}/prefix [x] $y")
    # Directory by directory, the .exe and .dll files of each, in the
    # manifest's order.
    set(one "--needed-dlls\n${search}--into\n${dest}${prefix}/one\n--\n${dest}${prefix}/one/a.exe\n${dest}${prefix}/one/c.EXE\n")
    set(two "--needed-dlls\n${search}--into\n${dest}${prefix}/two\n--\n${dest}${prefix}/two/b.dll\n")
    set(expected_args "${one}${two}${one}${two}")
  else()
    set(walk "--needed-dlls\n${search}--into\n${dest}${prefix}/bin ${odd}\n--\n${dir}/prog.exe\n")
    set(expected_args "${walk}${walk}")
  endif()
  if(NOT args STREQUAL expected_args)
    list(APPEND failed "${case}: sk-launcher was given\n${args}not\n${expected_args}")
  endif()
  if(case STREQUAL "copies")
    set(manifest "(none: the install's code did not run to its end)")
    if(EXISTS "${dir}/manifest")
      file(READ "${dir}/manifest" manifest)
    endif()
    set(expected "${prefix}/bin ${odd}/libdep.dll;${prefix}/bin ${odd}/liba.dll")
    foreach(dll IN ITEMS liba libdep)
      set(bytes "(nothing: it is missing)")
      if(EXISTS "${dest}${prefix}/bin ${odd}/${dll}.dll")
        file(READ "${dest}${prefix}/bin ${odd}/${dll}.dll" bytes)
      endif()
      if(NOT bytes STREQUAL "${dll} of copies")
        list(APPEND failed "copies: ${dll}.dll holds '${bytes}'")
      endif()
    endforeach()
    if(NOT manifest STREQUAL expected OR EXISTS "${dest}${prefix}/bin ${odd}/.liba.dll.sk-install")
      list(APPEND failed "copies: the manifest is '${manifest}', not '${expected}'")
    endif()
  elseif(status EQUAL 1 AND EXISTS "${dest}")
    list(APPEND failed "${case}: a refused install made ${dest}")
  endif()
endwhile()
if(failed)
  string(REPLACE ";" "\n" failed "${failed}")
  message(FATAL_ERROR "the install's function under cmake -P:\n${failed}")
endif()
