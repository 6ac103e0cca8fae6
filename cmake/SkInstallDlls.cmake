# sk_install_dlls(<target>... [DESTINATION <dir>] [COMPONENT <name>]
#     [DIRS <dir>...])
# Installs into DESTINATION (default: bin) every DLL that the Windows
# programs and DLLs <target>... load and that is no part of the system: the
# project's own, the compiler's runtime and the toolchain's sysroot
# libraries. CMake cannot do this itself when cross-compiling: it refuses
# install(TARGETS ... RUNTIME_DEPENDENCIES) then, and $<TARGET_RUNTIME_DLLS>
# leaves out a library it knows only by its import library.
#
# At install time sk-launcher --needed-dlls walks the built files' import
# tables, their delay-load imports and their forwarded exports, for
# programs in DESTINATION: each DLL is looked for in each target's own
# directory, the directories of the project's DLLs that it loads
# ($<TARGET_RUNTIME_DLLS>, as its launcher has them), DIRS and the
# toolchain's DLL directories, then in DESTINATION. A DLL found in one of
# those is copied into DESTINATION (stripped under cmake --install --strip),
# under a temporary name then renamed, replacing one there that differs;
# one found only in DESTINATION stays. A DLL of Windows' own (a known DLL,
# an API set, one that every supported Windows has in its system
# directory) is never installed, whatever the build host has. A DLL found
# nowhere, an import that is no file name, or an image of the wrong kind
# fails the install in one line that names it and the module that needs it.
#
# The rule runs after every other install rule of the project, whichever
# directory calls the function. For any other platform it installs nothing:
# there the install's RPATH finds the libraries.

cmake_policy(PUSH)
cmake_policy(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/SkToolchainDlls.cmake")

function(sk_install_dlls)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "DESTINATION;COMPONENT" "DIRS")
  set(targets ${arg_UNPARSED_ARGUMENTS})
  if(NOT targets)
    message(FATAL_ERROR "sk_install_dlls: name the programs whose DLLs to install")
  endif()
  foreach(target IN LISTS targets)
    if(NOT TARGET "${target}")
      message(FATAL_ERROR "sk_install_dlls: ${target} is no target")
    endif()
    get_target_property(type "${target}" TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      message(FATAL_ERROR "sk_install_dlls: ${target} is a ${type}, not a program or a DLL")
    endif()
  endforeach()
  if(NOT WIN32)
    return()
  endif()
  if(NOT DEFINED arg_DESTINATION)
    set(arg_DESTINATION bin)
  endif()
  set(tool StagekitLauncher::sk-launcher)
  if(NOT TARGET ${tool})
    message(FATAL_ERROR "sk_install_dlls: no sk-launcher here; "
        "call find_package(StagekitLauncher) in this directory or one above it")
  endif()

  _sk_toolchain_dll_dirs(toolchain_dirs)
  set(component "")
  if(DEFINED arg_COMPONENT)
    _sk_bracket(word "${arg_COMPONENT}")
    set(component "COMPONENT ${word}")
  endif()
  _sk_bracket(dest_word "${arg_DESTINATION}")
  set(words "")
  foreach(target IN LISTS targets)
    # The project's DLLs that it loads, as its launcher has them.
    string(APPEND words " FILE [==[$<TARGET_FILE:${target}>]==]"
        " SEARCH [==[$<TARGET_FILE_DIR:${target}>]==]"
        " LIBRARIES [==[$<TARGET_RUNTIME_DLLS:${target}>]==]")
  endforeach()
  foreach(dir IN LISTS arg_DIRS toolchain_dirs)
    _sk_bracket(word "${dir}")
    string(APPEND words " SEARCH ${word}")
  endforeach()
  _sk_install_dlls_code(code "INTO ${dest_word} ${words}")
  _sk_bracket(code "${code}")
  _sk_bracket(top "${CMAKE_SOURCE_DIR}")
  # Last of the whole install: the top directory's own rules run after
  # those of every directory below it, install(TARGETS) among them.
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY ${top} CALL install CODE ${code} ${component})")
endfunction()

# <out>: the install script's code that runs _sk_install_dlls_now with
# <words>, the tool and the strip tool.
# The call is a generated file of each configuration's, which the code
# includes: install(CODE) evaluates generator expressions only under the
# project's CMP0087 NEW (a minimum of 3.14 or later).
function(_sk_install_dlls_code out words)
  _sk_bracket(strip_word "${CMAKE_STRIP}")
  _sk_bracket(self_word "${_SK_INSTALL_DLLS_FILE}")
  get_property(count GLOBAL PROPERTY _SK_INSTALL_DLLS_CALLS)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY _SK_INSTALL_DLLS_CALLS ${count})
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  set(base "${CMAKE_BINARY_DIR}/sk/install-dlls-${count}")
  if(multi)
    set(script "${base}-$<CONFIG>.cmake")
    set(install_script "${base}-\${CMAKE_INSTALL_CONFIG_NAME}.cmake")
  else()
    set(script "${base}.cmake")
    set(install_script "${script}")
  endif()
  file(GENERATE OUTPUT "${script}" CONTENT "include(${self_word})
_sk_install_dlls_now(TOOL [===[$<TARGET_FILE:StagekitLauncher::sk-launcher>]===]
    STRIP ${strip_word} ${words})
")
  set(${out} "
      if(NOT EXISTS \"${install_script}\")
        message(FATAL_ERROR \"the build tree has no configuration \${CMAKE_INSTALL_CONFIG_NAME}: ${install_script} is missing\")
      endif()
      include(\"${install_script}\")" PARENT_SCOPE)
endfunction()

# _sk_install_all_dlls(): for a project that gives every program a launcher
# without naming any, the same install for everything it installs. Called
# once, at the end of the top directory, in its scope; for Windows only.
# At install time, after every other rule, each .exe and .dll that the
# install has put in place (its manifest) gets the DLLs it loads beside it,
# found in the directories of the project's shared libraries, then the
# toolchain's.
function(_sk_install_all_dlls)
  if(NOT WIN32)
    return()
  endif()
  if(NOT TARGET StagekitLauncher::sk-launcher)
    message(FATAL_ERROR "_sk_install_all_dlls: no sk-launcher here; "
        "call find_package(StagekitLauncher) in the top directory")
  endif()
  set(words "")
  set(pending "${CMAKE_SOURCE_DIR}")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(dir_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS dir_targets)
      get_target_property(type "${target}" TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        string(APPEND words " SEARCH [==[$<TARGET_FILE_DIR:${target}>]==]")
      elseif(type STREQUAL "EXECUTABLE")
        string(APPEND words " LIBRARIES [==[$<TARGET_RUNTIME_DLLS:${target}>]==]")
      endif()
    endforeach()
  endwhile()
  _sk_toolchain_dll_dirs(toolchain_dirs)
  foreach(dir IN LISTS toolchain_dirs)
    _sk_bracket(word "${dir}")
    string(APPEND words " SEARCH ${word}")
  endforeach()
  _sk_install_dlls_code(code "MANIFEST ${words}")
  install(CODE "${code}" ALL_COMPONENTS)
endfunction()

# <out>: value as a bracket argument whose brackets it does not hold, so
# that it stays as it is.
function(_sk_bracket out value)
  set(eq "")
  while(value MATCHES "]${eq}]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${value}]${eq}]" PARENT_SCOPE)
endfunction()

# <out>: text with the escapes of sk-launcher's lists read back; empty
# with <ok> false for a byte that no path of an install holds (\xHH).
function(_sk_unescape out ok text)
  set(${ok} TRUE PARENT_SCOPE)
  if(text MATCHES "\\\\x")
    string(REPLACE "\\\\" "" rest "${text}")
    if(rest MATCHES "\\\\x")
      set(${ok} FALSE PARENT_SCOPE)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
  endif()
  string(ASCII 1 mark)
  string(REPLACE "\\\\" "${mark}" text "${text}")
  string(REPLACE "\\t" "\t" text "${text}")
  string(REPLACE "\\n" "\n" text "${text}")
  string(REPLACE "\\r" "\r" text "${text}")
  string(REPLACE "${mark}" "\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The install rule's work, at install time. Its arguments come in pairs,
# a keyword and one value, read one by one, never as a list, so that any
# path stays as it is: a ; or an unmatched [ in a prefix would cut a list.
#   TOOL sk-launcher  STRIP the strip tool  INTO a destination (relative:
#   under the prefix) or MANIFEST (alone: each directory of the .exe and
#   .dll files installed so far)  FILE a file to walk  SEARCH a directory
#   LIBRARIES a list of DLLs, whose directories are searched
function(_sk_install_dlls_now)
  set(tool "")
  set(strip "")
  set(into "")
  set(manifest FALSE)
  set(nfiles 0)
  set(nsearch 0)
  set(i 0)
  while(i LESS ARGC)
    set(key "${ARGV${i}}")
    if(key STREQUAL "MANIFEST")
      set(manifest TRUE)
      math(EXPR i "${i} + 1")
      continue()
    endif()
    math(EXPR i "${i} + 1")
    set(value "${ARGV${i}}")
    math(EXPR i "${i} + 1")
    if(key STREQUAL "TOOL")
      set(tool "${value}")
    elseif(key STREQUAL "STRIP")
      set(strip "${value}")
    elseif(key STREQUAL "INTO")
      set(into "${value}")
    elseif(key STREQUAL "FILE")
      set(file_${nfiles} "${value}")
      math(EXPR nfiles "${nfiles} + 1")
    elseif(key STREQUAL "SEARCH")
      _sk_add_search("${value}")
    elseif(key STREQUAL "LIBRARIES")
      # A generator expression's list of files: a ; in a build tree's
      # path is CMake's own limit; a [ is none here.
      while(NOT value STREQUAL "")
        string(FIND "${value}" ";" semi)
        if(semi LESS 0)
          set(library "${value}")
          set(value "")
        else()
          string(SUBSTRING "${value}" 0 ${semi} library)
          math(EXPR semi "${semi} + 1")
          string(SUBSTRING "${value}" ${semi} -1 value)
        endif()
        if(NOT library STREQUAL "")
          get_filename_component(dir "${library}" DIRECTORY)
          _sk_add_search("${dir}")
        endif()
      endwhile()
    endif()
  endwhile()
  # An install-time strip tool (cmake -DCMAKE_STRIP=... -P) wins.
  if(DEFINED CMAKE_STRIP AND NOT CMAKE_STRIP STREQUAL "")
    set(strip "${CMAKE_STRIP}")
  endif()

  if(NOT manifest)
    if(NOT IS_ABSOLUTE "${into}")
      set(into "${CMAKE_INSTALL_PREFIX}/${into}")
    endif()
    set(into "$ENV{DESTDIR}${into}")
    _sk_install_dlls_into("${into}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
    return()
  endif()
  # The programs and DLLs installed so far, by directory. The manifest is
  # CMake's list; its entries are read one by one all the same.
  set(ndirs 0)
  set(listed "${CMAKE_INSTALL_MANIFEST_FILES}")
  while(NOT listed STREQUAL "")
    string(FIND "${listed}" ";" semi)
    if(semi LESS 0)
      set(entry "${listed}")
      set(listed "")
    else()
      string(SUBSTRING "${listed}" 0 ${semi} entry)
      math(EXPR semi "${semi} + 1")
      string(SUBSTRING "${listed}" ${semi} -1 listed)
    endif()
    if(NOT entry MATCHES "\\.([Ee][Xx][Ee]|[Dd][Ll][Ll])$")
      continue()
    endif()
    # The manifest names the files without DESTDIR.
    set(entry "$ENV{DESTDIR}${entry}")
    if(IS_DIRECTORY "${entry}")
      continue()
    endif()
    get_filename_component(dir "${entry}" DIRECTORY)
    set(at -1)
    foreach(d RANGE ${ndirs})
      if(d LESS ndirs AND dir_${d} STREQUAL dir)
        set(at ${d})
      endif()
    endforeach()
    if(at LESS 0)
      set(at ${ndirs})
      set(dir_${at} "${dir}")
      set(count_${at} 0)
      math(EXPR ndirs "${ndirs} + 1")
    endif()
    set(dir_${at}_file_${count_${at}} "${entry}")
    math(EXPR count_${at} "${count_${at}} + 1")
  endwhile()
  set(d 0)
  while(d LESS ndirs)
    set(nfiles 0)
    while(nfiles LESS count_${d})
      set(file_${nfiles} "${dir_${d}_file_${nfiles}}")
      math(EXPR nfiles "${nfiles} + 1")
    endwhile()
    _sk_install_dlls_into("${dir_${d}}")
    math(EXPR d "${d} + 1")
  endwhile()
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# One more search directory, once (in _sk_install_dlls_now's scope).
macro(_sk_add_search dir)
  set(_sk_new TRUE)
  set(_sk_j 0)
  while(_sk_j LESS nsearch)
    if(search_${_sk_j} STREQUAL "${dir}")
      set(_sk_new FALSE)
    endif()
    math(EXPR _sk_j "${_sk_j} + 1")
  endwhile()
  if(_sk_new AND NOT "${dir}" STREQUAL "")
    set(search_${nsearch} "${dir}")
    math(EXPR nsearch "${nsearch} + 1")
  endif()
endmacro()

# Walks file_0... for programs in <dest> along search_0..., and copies
# each DLL found into <dest>; called by _sk_install_dlls_now, whose
# variables it reads.
function(_sk_install_dlls_into dest)
  _sk_bracket(word "${tool}")
  set(command "${word} --needed-dlls")
  set(j 0)
  while(j LESS nsearch)
    _sk_bracket(word "${search_${j}}")
    string(APPEND command " --search-dir ${word}")
    math(EXPR j "${j} + 1")
  endwhile()
  _sk_bracket(word "${dest}")
  string(APPEND command " --into ${word} --")
  set(j 0)
  while(j LESS nfiles)
    _sk_bracket(word "${file_${j}}")
    string(APPEND command " ${word}")
    math(EXPR j "${j} + 1")
  endwhile()
  cmake_language(EVAL CODE "execute_process(COMMAND ${command}
      RESULT_VARIABLE rc OUTPUT_VARIABLE listed ERROR_VARIABLE why)")
  if(NOT rc EQUAL 0)
    # sk-launcher's lines as they are: CMake would fold an error's text.
    string(STRIP "${why}" why)
    message(NOTICE "${why}")
    message(FATAL_ERROR "sk_install_dlls: not every DLL could be installed: the lines above say why")
  endif()
  set(installed "${CMAKE_INSTALL_MANIFEST_FILES}")
  while(NOT listed STREQUAL "")
    string(FIND "${listed}" "\n" end)
    if(end LESS 0)
      message(FATAL_ERROR "sk_install_dlls: sk-launcher's list ends inside a line: ${listed}")
    endif()
    string(SUBSTRING "${listed}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${listed}" ${end} -1 listed)
    if(NOT line MATCHES "^found\t")
      continue()
    endif()
    string(SUBSTRING "${line}" 6 -1 line)
    string(FIND "${line}" "\t" tab)
    if(tab LESS 0)
      message(FATAL_ERROR "sk_install_dlls: a line of sk-launcher's list has no file: found\t${line}")
    endif()
    math(EXPR tab "${tab} + 1")
    string(SUBSTRING "${line}" ${tab} -1 escaped)
    _sk_unescape(source ok "${escaped}")
    # Only a file of a search directory, by a plain name, and only into
    # the destination: no file of the build host beyond those.
    set(name "")
    set(j 0)
    while(ok AND j LESS nsearch AND name STREQUAL "")
      # sk-launcher joins with / on a POSIX host, with \ on Windows.
      string(LENGTH "${search_${j}}/" n)
      string(SUBSTRING "${source}" 0 ${n} lead)
      if(lead STREQUAL "${search_${j}}/" OR lead STREQUAL "${search_${j}}\\")
        string(SUBSTRING "${source}" ${n} -1 name)
      endif()
      math(EXPR j "${j} + 1")
    endwhile()
    if(NOT ok OR name STREQUAL "" OR name MATCHES "[/\\\\:]" OR name MATCHES "^[.]*$")
      message(FATAL_ERROR "sk_install_dlls: sk-launcher named a file outside the search directories: ${escaped}")
    endif()
    _sk_install_one_dll("${source}" "${dest}" "${name}")
  endwhile()
  set(CMAKE_INSTALL_MANIFEST_FILES "${installed}" PARENT_SCOPE)
endfunction()

# Copies source to <dest>/<name> under a temporary name, strips it when
# the install strips, and renames it over what is there unless that is
# the same: an interrupted install leaves no half-written DLL, and a
# symbolic link is installed as the file it points to.
macro(_sk_install_one_dll source dest name)
  set(_sk_to "${dest}/${name}")
  set(_sk_tmp "${dest}/.${name}.sk-install")
  file(MAKE_DIRECTORY "${dest}")
  file(COPY_FILE "${source}" "${_sk_tmp}" RESULT _sk_rc)
  if(NOT _sk_rc EQUAL 0)
    file(REMOVE "${_sk_tmp}")
    message(FATAL_ERROR "sk_install_dlls: cannot copy ${source} to ${_sk_tmp}: ${_sk_rc}")
  endif()
  if(CMAKE_INSTALL_DO_STRIP AND NOT strip STREQUAL "")
    # strip stamps the image with the time it runs, unless told a time:
    # the DLL's own, so that the same DLL installs as the same bytes.
    set(_sk_epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(_sk_epoch STREQUAL "")
      _sk_pe_time(_sk_epoch "${source}")
    endif()
    set(_sk_env "")
    if(NOT _sk_epoch STREQUAL "")
      set(_sk_env "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${_sk_epoch}")
    endif()
    execute_process(COMMAND ${_sk_env} "${strip}" "${_sk_tmp}" RESULT_VARIABLE _sk_rc ERROR_VARIABLE _sk_why)
    if(NOT _sk_rc EQUAL 0)
      file(REMOVE "${_sk_tmp}")
      message(FATAL_ERROR "sk_install_dlls: ${strip} failed on ${source} (${_sk_rc}): ${_sk_why}")
    endif()
  endif()
  set(_sk_same FALSE)
  if(EXISTS "${_sk_to}" AND NOT IS_SYMLINK "${_sk_to}" AND NOT IS_DIRECTORY "${_sk_to}")
    file(SHA256 "${_sk_tmp}" _sk_new_sum)
    file(SHA256 "${_sk_to}" _sk_old_sum)
    if(_sk_new_sum STREQUAL _sk_old_sum)
      set(_sk_same TRUE)
    endif()
  endif()
  if(_sk_same)
    file(REMOVE "${_sk_tmp}")
    message(STATUS "Up-to-date: ${_sk_to}")
  else()
    file(CHMOD "${_sk_tmp}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(RENAME "${_sk_tmp}" "${_sk_to}" RESULT _sk_rc)
    if(NOT _sk_rc EQUAL 0)
      file(REMOVE "${_sk_tmp}")
      message(FATAL_ERROR "sk_install_dlls: cannot rename ${_sk_tmp} to ${_sk_to}: ${_sk_rc}")
    endif()
    message(STATUS "Installing: ${_sk_to}")
  endif()
  # In the manifest, as CMake's own rules record theirs: without DESTDIR.
  set(_sk_listed "${_sk_to}")
  string(LENGTH "$ENV{DESTDIR}" _sk_n)
  if(_sk_n GREATER 0)
    string(SUBSTRING "${_sk_to}" 0 ${_sk_n} _sk_lead)
    if(_sk_lead STREQUAL "$ENV{DESTDIR}")
      string(SUBSTRING "${_sk_to}" ${_sk_n} -1 _sk_listed)
    endif()
  endif()
  list(APPEND installed "${_sk_listed}")
endmacro()

# <out>: the TimeDateStamp of the PE image at <file>, or empty.
function(_sk_pe_time out file)
  set(${out} "" PARENT_SCOPE)
  file(READ "${file}" at OFFSET 60 LIMIT 4 HEX)
  if(NOT at MATCHES "^(..)(..)(..)(..)$")
    return()
  endif()
  math(EXPR at "0x${CMAKE_MATCH_4}${CMAKE_MATCH_3}${CMAKE_MATCH_2}${CMAKE_MATCH_1} + 8")
  file(READ "${file}" stamp OFFSET ${at} LIMIT 4 HEX)
  if(stamp MATCHES "^(..)(..)(..)(..)$")
    math(EXPR stamp "0x${CMAKE_MATCH_4}${CMAKE_MATCH_3}${CMAKE_MATCH_2}${CMAKE_MATCH_1}")
    set(${out} "${stamp}" PARENT_SCOPE)
  endif()
endfunction()

set(_SK_INSTALL_DLLS_FILE "${CMAKE_CURRENT_LIST_FILE}")

cmake_policy(POP)
