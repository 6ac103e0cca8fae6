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
# tables as the loader would for programs in DESTINATION: first DESTINATION
# itself (what an install(TARGETS) has put there stays as it is), then each
# target's own directory, the directories of the project's DLLs that it
# loads ($<TARGET_RUNTIME_DLLS>, as its launcher has them), DIRS and the
# toolchain's DLL directories, and last the system directories
# (SK_WINDOWS_SYSTEM_DIRS; by default those of the tree's wine prefix,
# SK_WINEPREFIX, or of the Windows host), which stand in for the target
# machine's and hold DLLs that Windows has not. A known DLL and an API set
# are never installed. A DLL found nowhere, or of the wrong kind, fails the
# install in one line that names it, the module that needs it and the
# directories searched.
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

  if(DEFINED SK_WINDOWS_SYSTEM_DIRS)
    set(system_dirs "${SK_WINDOWS_SYSTEM_DIRS}")
  elseif(SK_WINEPREFIX)
    set(system_dirs "${SK_WINEPREFIX}/drive_c/windows/system32" "${SK_WINEPREFIX}/drive_c/windows")
  elseif(CMAKE_HOST_WIN32 AND DEFINED ENV{SystemRoot})
    file(TO_CMAKE_PATH "$ENV{SystemRoot}" root)
    set(system_dirs "${root}/System32" "${root}")
  else()
    set(system_dirs "")
  endif()

  _sk_toolchain_dll_dirs(toolchain_dirs)
  set(component "")
  if(DEFINED arg_COMPONENT)
    set(component COMPONENT "${arg_COMPONENT}")
  endif()
  # Last of the whole install: the top directory's own rules run after
  # those of every directory below it, install(TARGETS) among them.
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [==[${CMAKE_SOURCE_DIR}]==]
        CALL _sk_install_dlls_rule [==[${arg_DESTINATION}]==] [==[${targets}]==]
             [==[${arg_DIRS};${toolchain_dirs}]==] [==[${system_dirs}]==] [==[${component}]==])")
endfunction()

# <out>: each value as a bracket argument of a script, so that any path
# stays as it is, after <option> where one is given.
function(_sk_script_words out option)
  set(words "")
  foreach(value IN LISTS ARGN)
    if(option)
      string(APPEND words " ${option}")
    endif()
    string(APPEND words " [==[${value}]==]")
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# The install rule, in the top directory's scope. The files to walk and
# the directories to search are generator expressions, which the install
# script gets evaluated; the directories of the libraries, which CMake 3.21
# cannot take of a file's name, are taken there.
function(_sk_install_dlls_rule destination targets more_dirs system_dirs component)
  set(files "")
  set(search "")
  set(library_words "")
  foreach(target IN LISTS targets)
    list(APPEND files "$<TARGET_FILE:${target}>")
    list(APPEND search "$<TARGET_FILE_DIR:${target}>")
    # The project's DLLs that it loads, as its launcher has them.
    string(APPEND library_words " [==[$<TARGET_RUNTIME_DLLS:${target}>]==]")
  endforeach()
  _sk_script_words(system_words --system-dir ${system_dirs})
  _sk_script_words(search_words "" ${search})
  _sk_script_words(more_words "" ${more_dirs})
  _sk_script_words(walked "" ${files})
  install(CODE "
    cmake_policy(PUSH)
    cmake_policy(VERSION 3.21)
    set(search ${search_words})
    set(libraries ${library_words})
    foreach(library IN LISTS libraries)
      if(library)
        get_filename_component(dir \"\${library}\" DIRECTORY)
        list(APPEND search \"\${dir}\")
      endif()
    endforeach()
    list(APPEND search ${more_words})
    list(REMOVE_ITEM search \"\")
    list(REMOVE_DUPLICATES search)
    set(dirs \"\")
    foreach(dir IN LISTS search)
      list(APPEND dirs --search-dir \"\${dir}\")
    endforeach()
    set(dest [==[${destination}]==])
    if(NOT IS_ABSOLUTE \"\${dest}\")
      set(dest \"\${CMAKE_INSTALL_PREFIX}/\${dest}\")
    endif()
    set(rule_dest \"\${dest}\")
    set(dest \"\$ENV{DESTDIR}\${dest}\")
    execute_process(COMMAND [==[$<TARGET_FILE:StagekitLauncher::sk-launcher>]==] --needed-dlls
            \${dirs} ${system_words} --into \"\${dest}\" --${walked}
        RESULT_VARIABLE rc OUTPUT_VARIABLE listed ERROR_VARIABLE why)
    if(NOT rc EQUAL 0)
      # sk-launcher's lines as they are: CMake would fold an error's text.
      string(STRIP \"\${why}\" why)
      message(NOTICE \"\${why}\")
      message(FATAL_ERROR \"sk_install_dlls: not every DLL could be installed: the lines above say why\")
    endif()
    set(dlls \"\")
    string(REPLACE \";\" \"\\\\;\" listed \"\${listed}\")
    string(REPLACE \"\\n\" \";\" listed \"\${listed}\")
    foreach(line IN LISTS listed)
      if(line MATCHES \"^found\\t[^\\t]*\\t(.+)$\")
        list(APPEND dlls \"\${CMAKE_MATCH_1}\")
      endif()
    endforeach()
    if(dlls)
      file(INSTALL DESTINATION \"\${rule_dest}\" TYPE SHARED_LIBRARY FILES \${dlls})
    endif()
    cmake_policy(POP)" ${component})
endfunction()

cmake_policy(POP)
