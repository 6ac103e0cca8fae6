# sk_add_launcher(): one launcher made by sk-launcher from a template. The
# same function serves this project's own trees (cmake/SkLauncher.cmake) and,
# installed, the projects that find the package StagekitLauncher
# (StagekitLauncherConfig.cmake). Each side describes itself on the
# executable target StagekitLauncher::sk-launcher, which the function finds
# where it is called (that is, in the directory that declared it or below):
#   its file                      the sk-launcher to run, on the build host
#   SK_TEMPLATE                   the template the launchers are copies of
#   SK_TOOL_DEPENDS               targets built before a launcher is made (optional)
#   SK_DEFAULT_OUTPUT_DIRECTORY   the default OUTPUT_DIRECTORY (optional)
#   SK_EXECUTABLE                 its file as a plain path, when it is not
#                                 imported: a linker launcher takes no
#                                 generator expression
# Nothing is read from the caller's variables but CMake's own.
#
# CMake 3.21 is the oldest this file is written for: <LANG>_LINKER_LAUNCHER,
# $<TARGET_RUNTIME_DLLS>, the directory property IMPORTED_TARGETS and
# install(CODE ALL_COMPONENTS) came with it.

# The functions keep the policies of the version they are written for,
# whatever the calling project's minimum.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/SkToolchainDlls.cmake")

# sk_add_launcher(<name>
#     PROGRAM <executable target> | TARGET_PROGRAM <file name>
#     [EXE_PATH_VAR <var>] [EXE_PATH_DIRS <absolute POSIX dir>...]
#     [LIB_PATH_VAR <var>] [LIB_PATH_DIRS <absolute POSIX dir>...]
#     [DEPLIBS <absolute path of a library description file>...]
#     [WINDOWS_FORM wine|msys|given] [SUBSYSTEM windows|console]
#     [OUTPUT_DIRECTORY <dir>] [OUTPUT_NAME <file name>] [ABSOLUTE_DIRS])
# Makes the launcher in OUTPUT_DIRECTORY (default: the side's own, else
# CMAKE_RUNTIME_OUTPUT_DIRECTORY, else the current binary directory): one
# sk-launcher run on the template, which also writes the filled companion
# script. The target <name>'s properties SK_LAUNCHER_FILE and SK_SCRIPT_FILE
# name the two files.
#
# PROGRAM: <name> is an executable target whose file is the launcher, so
# add_test, add_custom_command and $<TARGET_FILE:> take it as they take any
# program, with the cross emulator. The launcher takes the program's own
# file name (OUTPUT_NAME: another, with the tree's executable suffix), and
# the program is built into OUTPUT_DIRECTORY/.libs (with .exe on Windows),
# and built with <name>.
# The lib-path directories are those of its runtime libraries (every shared
# library target that it links, directly or not, and imported ones whose
# file is known), then LIB_PATH_DIRS. LIB_PATH_VAR defaults to the
# platform's library search path; on a Windows host WINDOWS_FORM to given.
#
# SUBSYSTEM: a GUI (windows) or console launcher on Windows; the PROGRAM
# form follows the program's WIN32_EXECUTABLE unless it is given. A native
# launcher has no subsystem.
#
# TARGET_PROGRAM: <name> is a custom target, its file <name> (OUTPUT_NAME:
# another) with the tree's executable suffix, and every value goes to
# sk-launcher as it is written here but the directories below.
#
# A directory inside CMAKE_BINARY_DIR, when the launcher is too, is recorded
# relative to the launcher, so the tree works wherever it is copied; any
# other stays absolute, and with ABSOLUTE_DIRS every one does.
function(sk_add_launcher name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ABSOLUTE_DIRS"
      "PROGRAM;TARGET_PROGRAM;EXE_PATH_VAR;LIB_PATH_VAR;OUTPUT_DIRECTORY;OUTPUT_NAME;WINDOWS_FORM;SUBSYSTEM"
      "EXE_PATH_DIRS;LIB_PATH_DIRS;DEPLIBS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sk_add_launcher(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(DEFINED arg_SUBSYSTEM AND NOT arg_SUBSYSTEM MATCHES "^(windows|console)$")
    message(FATAL_ERROR "sk_add_launcher(${name}): SUBSYSTEM is windows or console, not '${arg_SUBSYSTEM}'")
  endif()
  if(arg_PROGRAM AND arg_TARGET_PROGRAM)
    message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM or TARGET_PROGRAM, not both")
  elseif(NOT arg_PROGRAM AND NOT arg_TARGET_PROGRAM)
    message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM or TARGET_PROGRAM is required")
  endif()
  set(tool StagekitLauncher::sk-launcher)
  if(NOT TARGET ${tool})
    message(FATAL_ERROR "sk_add_launcher(${name}): no sk-launcher here; "
        "call find_package(StagekitLauncher) in this directory or one above it")
  endif()
  get_target_property(template ${tool} SK_TEMPLATE)
  get_target_property(tool_depends ${tool} SK_TOOL_DEPENDS)
  if(NOT tool_depends)
    set(tool_depends "")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    get_target_property(arg_OUTPUT_DIRECTORY ${tool} SK_DEFAULT_OUTPUT_DIRECTORY)
    if(NOT arg_OUTPUT_DIRECTORY AND CMAKE_RUNTIME_OUTPUT_DIRECTORY)
      set(arg_OUTPUT_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    elseif(NOT arg_OUTPUT_DIRECTORY)
      set(arg_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
  endif()
  # As the build's own outputs are: a relative directory is in the build tree.
  get_filename_component(arg_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}" ABSOLUTE
      BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")

  if(arg_PROGRAM)
    if(NOT DEFINED arg_LIB_PATH_VAR)
      if(WIN32 OR CYGWIN)
        set(arg_LIB_PATH_VAR PATH)
      elseif(APPLE)
        set(arg_LIB_PATH_VAR DYLD_LIBRARY_PATH)
      else()
        set(arg_LIB_PATH_VAR LD_LIBRARY_PATH)
      endif()
    endif()
    # The directories found are the host's own paths.
    if(NOT arg_WINDOWS_FORM AND WIN32 AND CMAKE_HOST_WIN32)
      set(arg_WINDOWS_FORM given)
    endif()
  endif()

  # The toolchain's own DLLs come after every directory of the project's, so
  # that a project DLL named like one of them wins.
  _sk_toolchain_dll_dirs(toolchain_dirs)
  if(toolchain_dirs)
    list(APPEND arg_LIB_PATH_DIRS ${toolchain_dirs})
    if(NOT DEFINED arg_LIB_PATH_VAR)
      set(arg_LIB_PATH_VAR PATH)
    endif()
  endif()

  # sk-launcher records a directory inside the tree relative to the launcher.
  set(tree "")
  if(NOT arg_ABSOLUTE_DIRS)
    set(tree "${CMAKE_BINARY_DIR}")
  endif()

  # Every option of the run but the lib-path directories, --target, the
  # template and the files written. One more option of sk-launcher for a
  # launcher goes here, in both forms.
  set(args "")
  if(tree)
    list(APPEND args --relative-within "${tree}")
  endif()
  if(arg_SUBSYSTEM)
    list(APPEND args --subsystem "${arg_SUBSYSTEM}")
  endif()
  if(DEFINED arg_EXE_PATH_VAR)
    list(APPEND args --exe-path-var "${arg_EXE_PATH_VAR}")
  endif()
  foreach(dir IN LISTS arg_EXE_PATH_DIRS)
    list(APPEND args --exe-path-dir "${dir}")
  endforeach()
  if(DEFINED arg_LIB_PATH_VAR)
    list(APPEND args --lib-path-var "${arg_LIB_PATH_VAR}")
  endif()
  foreach(dep IN LISTS arg_DEPLIBS)
    list(APPEND args --deplib "${dep}")
  endforeach()
  if(arg_WINDOWS_FORM)
    list(APPEND args --windows-form "${arg_WINDOWS_FORM}")
  endif()
  set(script_file "${CMAKE_CURRENT_BINARY_DIR}/sk/${name}.sh")
  file(MAKE_DIRECTORY "${arg_OUTPUT_DIRECTORY}" "${CMAKE_CURRENT_BINARY_DIR}/sk")

  if(arg_PROGRAM)
    _sk_add_launcher_of_target("${name}" "${arg_PROGRAM}" "${arg_OUTPUT_DIRECTORY}"
        "${arg_OUTPUT_NAME}" "${script_file}" "${template}" "${tool_depends}" "${args}"
        "${arg_LIB_PATH_DIRS}")
    return()
  endif()

  foreach(dir IN LISTS arg_LIB_PATH_DIRS)
    list(APPEND args --lib-path-dir "${dir}")
  endforeach()
  if(NOT arg_OUTPUT_NAME)
    set(arg_OUTPUT_NAME "${name}")
  endif()
  set(launcher "${arg_OUTPUT_DIRECTORY}/${arg_OUTPUT_NAME}${CMAKE_EXECUTABLE_SUFFIX}")
  if(launcher STREQUAL "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    message(FATAL_ERROR "sk_add_launcher(${name}): the launcher would be the file that "
        "the build system names the custom target ${name} by; give another "
        "OUTPUT_DIRECTORY, or use PROGRAM")
  endif()
  _sk_claim_file("${name}" "${launcher}")
  add_custom_command(
      OUTPUT "${launcher}" "${script_file}"
      COMMAND "$<TARGET_FILE:${tool}>" --target "${arg_TARGET_PROGRAM}" ${args}
              --template "${template}" --script "${script_file}" -o "${launcher}"
      DEPENDS ${tool_depends} "$<TARGET_FILE:${tool}>" "${template}"
      COMMENT "Stamping the launcher ${name}"
      VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${launcher}" "${script_file}")
  set_target_properties(${name} PROPERTIES
      SK_LAUNCHER_FILE "${launcher}"
      SK_SCRIPT_FILE "${script_file}")
endfunction()

# The PROGRAM form. <name> is an executable target with no object of its
# own: its link is the stamp. Its <LANG>_LINKER_LAUNCHER is
# "sk-launcher --link", which reads only the link option --sk-args=FILE of
# the link command and makes the launcher from FILE's lines: one file per
# configuration, generated with the build system (written only when its
# text changes), on which the link depends with sk-launcher and the
# template, so the launcher is made again exactly when one of them changes.
function(_sk_add_launcher_of_target name program dir output_name script_file template
         tool_depends args lib_dirs)
  if(NOT TARGET "${program}")
    message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM ${program} is no target "
        "(declare the program before its launcher)")
  endif()
  get_target_property(aliased "${program}" ALIASED_TARGET)
  if(aliased)
    set(program "${aliased}")
  endif()
  get_target_property(type "${program}" TYPE)
  get_target_property(imported "${program}" IMPORTED)
  if(NOT type STREQUAL "EXECUTABLE" OR imported)
    message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM ${program} is no executable "
        "built by this project")
  endif()
  # A program has one .libs, and one launcher standing where it was expected.
  get_target_property(other "${program}" SK_LAUNCHER)
  if(other)
    message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM ${program} has the launcher "
        "${other} already; a program has one launcher")
  endif()
  # The launcher's file name: the program's own, read now, as
  # SK_LAUNCHER_FILE is; _sk_add_launcher_check refuses a later change.
  get_target_property(program_name "${program}" OUTPUT_NAME)
  if(NOT program_name)
    set(program_name "${program}")
  endif()
  if(NOT output_name)
    string(GENEX_STRIP "${program_name}" plain)
    if(NOT plain STREQUAL program_name)
      message(FATAL_ERROR "sk_add_launcher(${name}): the OUTPUT_NAME of ${program} is a "
          "generator expression; give the launcher's OUTPUT_NAME")
    endif()
    set(output_name "${program_name}")
  endif()
  set(launcher "${dir}/${output_name}${CMAKE_EXECUTABLE_SUFFIX}")
  _sk_claim_file("${name}" "${launcher}")

  # $<1:...>: a multi-configuration generator would put each configuration
  # in a directory of its own, and the launcher and its .libs apart.
  string(REPLACE ">" "$<ANGLE-R>" dir_genex "${dir}")
  set_target_properties(${program} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "$<1:${dir_genex}/.libs>"
      SK_LAUNCHER "${name}"
      SK_OUTPUT_NAME "${program_name}")
  # A Windows launcher starts .libs/<target>.exe; a POSIX one the target as
  # it is named, which is the platform's own name.
  if(WIN32)
    set_target_properties(${program} PROPERTIES SUFFIX ".exe")
  endif()

  # How the launcher is made, by the generator:
  # - Ninja on a POSIX host: one sk-launcher --link-each run per directory,
  #   ordered before the launchers' links, makes all its launchers, since a
  #   shell and a process for each launcher would cost some times what
  #   stamping it does. Each launcher's link, a link rule of a language of
  #   our own ("test -f <TARGET> || sk-launcher --link"), only makes one
  #   that went missing.
  # - the Makefiles (and Ninja on a Windows host, which runs no shell):
  #   sk-launcher --link as the linker launcher of a C or C++ link rule;
  # - other generators link a stub, and sk-launcher --link writes the
  #   launcher over it right after. The global property
  #   SK_LAUNCHER_LINK_AFTER_STUB chooses that route with any generator,
  #   for the package suite and bench/scale.sh.
  set(stamp "$<TARGET_FILE:StagekitLauncher::sk-launcher>")
  get_target_property(stamp_file StagekitLauncher::sk-launcher SK_EXECUTABLE)
  if(NOT stamp_file)
    get_target_property(stamp_file StagekitLauncher::sk-launcher IMPORTED_LOCATION)
  endif()
  get_property(after_stub GLOBAL PROPERTY SK_LAUNCHER_LINK_AFTER_STUB)
  if(after_stub OR NOT CMAKE_GENERATOR MATCHES "Ninja|Makefiles")
    set(route stub)
  elseif(CMAKE_GENERATOR MATCHES "^Ninja" AND CMAKE_HOST_UNIX)
    set(route each)
  else()
    set(route link)
  endif()

  # The run's arguments, one a line (stamp/link_args.h): the options, a
  # --lib-dir-of line for each runtime library (SK_RUNTIME_LIBRARIES,
  # below), then the lib-path directories given. A file of their own,
  # generated with the build system (written only when its text changes),
  # or, on the route of one run per directory, a block of the directory's
  # list, each line after a "=".
  if(route STREQUAL "each")
    set(line "=")
  else()
    set(line "")
  endif()
  set(lines --target "$<TARGET_FILE_NAME:${program}>" ${args}
      --template "${template}" --script "${script_file}" -o "${launcher}"
      "--lib-dir-of=$<JOIN:$<TARGET_GENEX_EVAL:${name},$<TARGET_PROPERTY:${name},SK_RUNTIME_LIBRARIES>>,\n${line}--lib-dir-of=>")
  foreach(dir_given IN LISTS lib_dirs)
    list(APPEND lines --lib-path-dir "${dir_given}")
  endforeach()
  string(REPLACE ";" "\n${line}" content "${line}${lines}")
  # A GUI program gets a GUI launcher, read when the build system is
  # written, so that a later WIN32_EXECUTABLE counts too.
  if(WIN32 AND NOT "--subsystem" IN_LIST args)
    string(APPEND content
        "$<$<BOOL:$<TARGET_PROPERTY:${program},WIN32_EXECUTABLE>>:\n${line}--subsystem\n${line}windows>")
  endif()
  if(route STREQUAL "each")
    set(args_file "${CMAKE_CURRENT_BINARY_DIR}/sk/launchers-$<CONFIG>.list")
    set_property(DIRECTORY APPEND_STRING PROPERTY SK_LAUNCHERS_LIST "${content}\n\n")
    set(lang SK_LAUNCHER)
    set(link_depends "")
  else()
    set(args_file "${CMAKE_CURRENT_BINARY_DIR}/sk/${name}-$<CONFIG>.args")
    file(GENERATE OUTPUT "${args_file}" CONTENT "${content}\n")
    # No compiler runs, but CMake writes the link rule of a language the
    # project has.
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    if("C" IN_LIST languages)
      set(lang C)
    elseif("CXX" IN_LIST languages)
      set(lang CXX)
    else()
      message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM needs the language C or CXX "
          "enabled, whose link rule the launcher's target takes")
    endif()
    set(link_depends "${args_file};${stamp};${template}")
  endif()
  set(link_launcher "")
  set(source "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  if(route STREQUAL "stub")
    file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/sk/stub.${lang}.c" CONTENT
        "/* The program that sk-launcher writes a launcher over. */\nint main(void) { return 0; }\n")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/sk/stub.${lang}.c")
    set_source_files_properties("${source}" PROPERTIES LANGUAGE ${lang})
  elseif(route STREQUAL "link")
    set(link_launcher "${stamp_file};--link")
  endif()
  # The source, when no stub: a file of no language (this one), since an
  # executable target must have one.
  add_executable(${name} "${source}")
  set_target_properties(${name} PROPERTIES
      OUTPUT_NAME "${output_name}"
      RUNTIME_OUTPUT_DIRECTORY "$<1:${dir_genex}>"
      LINKER_LANGUAGE ${lang}
      LINK_DEPENDS "${link_depends}"
      ADDITIONAL_CLEAN_FILES "${script_file}"
      SK_PROGRAM "${program}"
      SK_LAUNCHER_FILE "${launcher}"
      SK_SCRIPT_FILE "${script_file}")
  if(link_launcher)
    set_target_properties(${name} PROPERTIES ${lang}_LINKER_LAUNCHER "${link_launcher}")
  endif()
  add_dependencies(${name} ${program} ${tool_depends})
  if(route STREQUAL "stub")
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND "${stamp}" --link "--sk-args=${args_file}"
        BYPRODUCTS "${script_file}"
        COMMENT "Stamping the launcher ${name}"
        VERBATIM)
  elseif(route STREQUAL "link")
    target_link_options(${name} PRIVATE "--sk-args=${args_file}")
  else()
    # The directory's one run, which _sk_add_launcher_directory_end
    # declares; the link has no input file, so it runs only for a launcher
    # that is missing.
    target_link_options(${name} PRIVATE "--sk-each=${args_file}")
    get_property(each_target DIRECTORY PROPERTY SK_LAUNCHERS_STAMP_TARGET)
    if(NOT each_target)
      file(RELATIVE_PATH each_target "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
      string(MAKE_C_IDENTIFIER "sk_launchers_${each_target}" each_target)
      string(REGEX REPLACE "_$" "" each_target "${each_target}")
      # a-b and a_b are one identifier.
      get_property(taken GLOBAL PROPERTY SK_LAUNCHERS_STAMP_TARGETS)
      set(base "${each_target}")
      set(count 1)
      while("${each_target}" IN_LIST taken OR TARGET "${each_target}")
        math(EXPR count "${count} + 1")
        set(each_target "${base}_${count}")
      endwhile()
      set_property(GLOBAL APPEND PROPERTY SK_LAUNCHERS_STAMP_TARGETS "${each_target}")
      set_property(DIRECTORY PROPERTY SK_LAUNCHERS_STAMP_TARGET "${each_target}")
      set_property(DIRECTORY PROPERTY SK_LAUNCHERS_STAMP_TOOL "${stamp_file}")
    endif()
    add_dependencies(${name} ${each_target})
  endif()

  # A DLL platform's CMake knows the program's DLLs. Elsewhere the program's
  # links are walked when the whole project is read, since a library may be
  # declared, or linked to another, after this call.
  if(CMAKE_IMPORT_LIBRARY_SUFFIX)
    set_property(TARGET ${name} PROPERTY SK_RUNTIME_LIBRARIES "$<TARGET_RUNTIME_DLLS:${program}>")
  else()
    set_property(GLOBAL APPEND PROPERTY SK_ADD_LAUNCHER_PENDING ${name})
  endif()
  # The checks that only the whole project can answer, once, at its end.
  get_property(queued GLOBAL PROPERTY SK_ADD_LAUNCHER_QUEUED)
  if(NOT queued)
    set_property(GLOBAL PROPERTY SK_ADD_LAUNCHER_QUEUED ON)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _sk_add_launcher_end)
  endif()
  # At the end of this directory: its launchers' one stamping run, and the
  # check of its install rules.
  get_property(here DIRECTORY PROPERTY SK_LAUNCHERS)
  if(NOT here)
    cmake_language(DEFER CALL _sk_add_launcher_directory_end)
  endif()
  set_property(DIRECTORY APPEND PROPERTY SK_LAUNCHERS "${name}")
endfunction()

# Refuses a second launcher of one file, naming both.
function(_sk_claim_file name file)
  get_property(owner GLOBAL PROPERTY "SK_LAUNCHER_FILE_OWNER:${file}")
  if(owner)
    message(FATAL_ERROR "sk_add_launcher(${name}): its file ${file} is the launcher ${owner}'s already")
  endif()
  set_property(GLOBAL PROPERTY "SK_LAUNCHER_FILE_OWNER:${file}" "${name}")
  set_property(GLOBAL APPEND PROPERTY SK_LAUNCHER_FILES "${file}")
endfunction()

# At the end of a directory with launchers, in its scope.
# - The one sk-launcher --link-each run that makes the launchers of the
#   language SK_LAUNCHER, on the list of their arguments files, and that
#   language's link rule, which CMake reads from the directory's variables.
# - A launcher belongs to the build tree: an install(CODE), after this
#   directory's install rules, that finds its launchers among the files
#   installed so far, removes them and warns. install(TARGETS) offers no
#   refusal of its own.
function(_sk_add_launcher_directory_end)
  get_property(blocks DIRECTORY PROPERTY SK_LAUNCHERS_LIST)
  if(blocks)
    get_property(each_target DIRECTORY PROPERTY SK_LAUNCHERS_STAMP_TARGET)
    get_property(tool DIRECTORY PROPERTY SK_LAUNCHERS_STAMP_TOOL)
    get_target_property(template StagekitLauncher::sk-launcher SK_TEMPLATE)
    get_target_property(tool_depends StagekitLauncher::sk-launcher SK_TOOL_DEPENDS)
    if(NOT tool_depends)
      set(tool_depends "")
    endif()
    set(list "${CMAKE_CURRENT_BINARY_DIR}/sk/launchers-$<CONFIG>.list")
    set(done "${CMAKE_CURRENT_BINARY_DIR}/sk/launchers-$<CONFIG>.done")
    file(GENERATE OUTPUT "${list}" CONTENT "${blocks}")
    file(RELATIVE_PATH where "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    add_custom_command(OUTPUT "${done}"
        COMMAND "${tool}" --link-each "${list}" "${done}"
        DEPENDS "${list}" "${tool}" "${template}" ${tool_depends}
        COMMENT "Stamping the launchers in ./${where}"
        VERBATIM)
    add_custom_target(${each_target} DEPENDS "${done}")
    string(REPLACE "'" "'\\''" quoted "${tool}")
    set(CMAKE_SK_LAUNCHER_LINK_EXECUTABLE "test -f <TARGET> || '${quoted}' --link <LINK_FLAGS>"
        PARENT_SCOPE)
  endif()

  get_property(launchers DIRECTORY PROPERTY SK_LAUNCHERS)
  set(pairs "")
  foreach(name IN LISTS launchers)
    get_target_property(launcher ${name} SK_LAUNCHER_FILE)
    string(APPEND pairs " [==[${name}]==] [==[${launcher}]==]")
  endforeach()
  install(CODE "include([==[${CMAKE_CURRENT_FUNCTION_LIST_FILE}]==])
_sk_uninstall_launchers(${pairs})" ALL_COMPONENTS)
endfunction()

# At install time, for each pair of a launcher target and its file: an
# installed file of that name and those bytes is removed, with a warning.
function(_sk_uninstall_launchers)
  while(ARGN)
    list(POP_FRONT ARGN name launcher)
    get_filename_component(launcher_name "${launcher}" NAME)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      get_filename_component(file_name "${file}" NAME)
      if(file_name STREQUAL launcher_name AND EXISTS "${file}" AND EXISTS "${launcher}")
        file(SHA256 "${file}" installed)
        file(SHA256 "${launcher}" built)
        if(installed STREQUAL built)
          file(REMOVE "${file}")
          message(WARNING "${file}: not installed: it is the launcher ${name} "
              "(sk_add_launcher), which belongs to the build tree only; install its program instead")
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()

# Once the whole project is read: the native runtime libraries of the
# pending launchers, a program's OUTPUT_NAME changed after its launcher took
# it, and a launcher whose file another executable target's would be.
function(_sk_add_launcher_end)
  get_property(launchers GLOBAL PROPERTY SK_ADD_LAUNCHER_PENDING)
  foreach(launcher IN LISTS launchers)
    get_target_property(program ${launcher} SK_PROGRAM)
    _sk_runtime_libraries(files "${program}")
    set_property(TARGET ${launcher} PROPERTY SK_RUNTIME_LIBRARIES "${files}")
  endforeach()
  get_property(files GLOBAL PROPERTY SK_LAUNCHER_FILES)
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  _sk_project_targets(targets "${CMAKE_SOURCE_DIR}" BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(launcher ${target} SK_LAUNCHER)
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
      set(output_name ${target})
    endif()
    if(launcher)
      get_target_property(taken ${target} SK_OUTPUT_NAME)
      if(NOT output_name STREQUAL taken)
        message(FATAL_ERROR "sk_add_launcher(${launcher}): the OUTPUT_NAME of ${target} became "
            "${output_name} after its launcher took ${taken}; set it before sk_add_launcher")
      endif()
      continue()
    endif()
    # Another executable's file, where its directory is plain: a
    # multi-configuration generator puts each in a directory of its own.
    get_target_property(owner ${target} SK_LAUNCHER_FILE)
    if(owner OR multi)
      continue()
    endif()
    get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT dir)
      get_target_property(dir ${target} BINARY_DIR)
    endif()
    get_target_property(suffix ${target} SUFFIX)
    if(NOT suffix)
      set(suffix "${CMAKE_EXECUTABLE_SUFFIX}")
    endif()
    get_filename_component(dir "${dir}" ABSOLUTE)
    set(file "${dir}/${output_name}${suffix}")
    get_property(owner GLOBAL PROPERTY "SK_LAUNCHER_FILE_OWNER:${file}")
    if(owner)
      message(FATAL_ERROR "sk_add_launcher(${owner}): its file ${file} is the executable ${target}'s")
    endif()
  endforeach()
endfunction()

# <out>: the targets of the directory property <prop> (BUILDSYSTEM_TARGETS
# or IMPORTED_TARGETS) of dir and every directory below it.
function(_sk_project_targets out dir prop)
  get_property(result DIRECTORY "${dir}" PROPERTY ${prop})
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _sk_project_targets(more "${subdir}" ${prop})
    list(APPEND result ${more})
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# <out>: $<TARGET_FILE:> of each shared library that <program> loads, in
# the order found: a shared library's own links load with it, a static
# one's are the program's. A link item that is a target is followed as it
# is; one that holds a generator expression is not read, but evaluated when
# the build system is written: each library of the project is counted
# where it is among the item's values ($<IN_LIST:>), under the conditions of
# the path that reached it. An item that is neither (a flag, a path, the
# markers of links made from another directory) names no target here.
function(_sk_runtime_libraries out program)
  # A condition is a sorted list of numbers, each an item in "atoms"
  # (empty: always); the conditions under which a target is reached are
  # kept in conds_<target>, a list of them joined by "."s.
  set(atoms "")
  set(order "")
  set(candidates "")
  set(candidates_known OFF)
  set(queue_items "")
  set(queue_conds "")
  get_target_property(items "${program}" LINK_LIBRARIES)
  foreach(item IN LISTS items)
    list(APPEND queue_items "${item}")
    list(APPEND queue_conds "-")
  endforeach()
  while(queue_items)
    list(POP_FRONT queue_items item)
    list(POP_FRONT queue_conds cond)
    if(NOT TARGET "${item}")
      string(GENEX_STRIP "${item}" plain)
      if(plain STREQUAL item)
        continue()
      endif()
      if(NOT candidates_known)
        _sk_project_libraries(candidates)
        set(candidates_known ON)
      endif()
      foreach(candidate IN LISTS candidates)
        # One number for one text: the conditions are finite, and so the walk.
        list(FIND atoms "$<IN_LIST:${candidate},${item}>" atom)
        if(atom EQUAL -1)
          list(LENGTH atoms atom)
          list(APPEND atoms "$<IN_LIST:${candidate},${item}>")
        endif()
        string(REPLACE "." ";" terms "${cond}")
        list(APPEND terms ${atom})
        list(REMOVE_ITEM terms "-")
        list(REMOVE_DUPLICATES terms)
        list(SORT terms COMPARE NATURAL)
        string(REPLACE ";" "." terms "${terms}")
        list(APPEND queue_items "${candidate}")
        list(APPEND queue_conds "${terms}")
      endforeach()
      continue()
    endif()
    set(name "${item}")
    get_target_property(aliased "${name}" ALIASED_TARGET)
    if(aliased)
      set(name "${aliased}")
    endif()
    # Reached always, or under this condition, before: nothing new.
    if(DEFINED "conds_${name}" AND ("-" IN_LIST "conds_${name}" OR cond IN_LIST "conds_${name}"))
      continue()
    endif()
    if(NOT DEFINED "conds_${name}")
      list(APPEND order "${name}")
    endif()
    list(APPEND "conds_${name}" "${cond}")
    get_target_property(type "${name}" TYPE)
    get_target_property(imported "${name}" IMPORTED)
    set(props INTERFACE_LINK_LIBRARIES)
    set(known ON)
    if(imported)
      get_target_property(configs "${name}" IMPORTED_CONFIGURATIONS)
      set(suffixes "")
      foreach(config IN LISTS configs)
        string(TOUPPER "_${config}" config)
        list(APPEND suffixes "${config}")
      endforeach()
      set(known OFF)
      foreach(suffix IN ITEMS "" ${suffixes})
        get_target_property(location "${name}" IMPORTED_LOCATION${suffix})
        if(location)
          set(known ON)
        endif()
        list(APPEND props IMPORTED_LINK_DEPENDENT_LIBRARIES${suffix}
            IMPORTED_LINK_INTERFACE_LIBRARIES${suffix})
      endforeach()
    elseif(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND props LINK_LIBRARIES)
    endif()
    if(NOT type STREQUAL "SHARED_LIBRARY" OR NOT known)
      set("shared_${name}" OFF)
    else()
      set("shared_${name}" ON)
    endif()
    foreach(prop IN LISTS props)
      get_target_property(more "${name}" ${prop})
      if(more)
        foreach(next IN LISTS more)
          list(APPEND queue_items "${next}")
          list(APPEND queue_conds "${cond}")
        endforeach()
      endif()
    endforeach()
  endwhile()

  set(files "")
  foreach(name IN LISTS order)
    if(NOT shared_${name})
      continue()
    endif()
    if("-" IN_LIST "conds_${name}")
      list(APPEND files "$<TARGET_FILE:${name}>")
      continue()
    endif()
    set(any "")
    foreach(cond IN LISTS "conds_${name}")
      string(REPLACE "." ";" terms "${cond}")
      set(all "")
      foreach(term IN LISTS terms)
        list(GET atoms ${term} atom)
        list(APPEND all "${atom}")
      endforeach()
      string(REPLACE ";" "," all "${all}")
      list(APPEND any "$<AND:${all}>")
    endforeach()
    string(REPLACE ";" "," any "${any}")
    list(APPEND files "$<$<OR:${any}>:$<TARGET_FILE:${name}>>")
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# <out>: the library targets that a link's generator expression may name:
# the project's own, and the imported ones that its top directory sees.
function(_sk_project_libraries out)
  _sk_project_targets(built "${CMAKE_SOURCE_DIR}" BUILDSYSTEM_TARGETS)
  _sk_project_targets(imported "${CMAKE_SOURCE_DIR}" IMPORTED_TARGETS)
  set(result "")
  foreach(target IN LISTS built imported)
    if(TARGET "${target}")
      get_target_property(type "${target}" TYPE)
      if(type MATCHES "LIBRARY$")
        list(APPEND result "${target}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

cmake_policy(POP)
