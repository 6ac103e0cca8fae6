# sk_add_launcher(): one launcher made by sk-launcher from a template. The
# same function serves this project's own trees (cmake/SkLauncher.cmake) and,
# installed, the projects that find the package StagekitLauncher
# (StagekitLauncherConfig.cmake). Each side describes itself on the
# executable target StagekitLauncher::sk-launcher, which the function finds
# where it is called (that is, in the directory that declared it or below):
#   its file                      the sk-launcher to run, on the build host
#   SK_TEMPLATE                   the template the launchers are copies of
#   SK_TOOL_DEPENDS               targets built before a launcher is made (optional)
#   SK_EXECUTABLE                 its file as a plain path, when it is not
#                                 imported: a link rule takes no
#                                 generator expression
# Nothing is read from the caller's variables but CMake's own and the cache
# variable SK_LAUNCHER_ROUTE (below). Every property of the function's own
# but the three it documents, SK_LAUNCHER_FILE, SK_SCRIPT_FILE and
# SK_BUILD_STEPS, begins with _SK_.
#
# CMake 3.21 is the oldest this file is written for: $<TARGET_RUNTIME_DLLS>,
# the directory property IMPORTED_TARGETS and install(CODE ALL_COMPONENTS)
# came with it.

# The functions keep the policies of the version they are written for,
# whatever the calling project's minimum.
cmake_policy(PUSH)
cmake_policy(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/SkLinkClosure.cmake")

# Also read by the install step, a script, which only calls a function.
get_property(_sk_role GLOBAL PROPERTY CMAKE_ROLE)
if(_sk_role STREQUAL "PROJECT")
  define_property(TARGET PROPERTY SK_LAUNCHER_FILE
      BRIEF_DOCS "The launcher's file, made by sk_add_launcher"
      FULL_DOCS "Set by sk_add_launcher on the launcher's target: the file it makes.")
  define_property(TARGET PROPERTY SK_SCRIPT_FILE
      BRIEF_DOCS "The launcher's companion shell script, made by sk_add_launcher"
      FULL_DOCS "Set by sk_add_launcher on the launcher's target: sk/<name>.sh in the binary directory of the call.")
  define_property(TARGET PROPERTY SK_BUILD_STEPS
      BRIEF_DOCS "The launcher's target has build steps of its own"
      FULL_DOCS "Set on a launcher's target that add_custom_command(TARGET) gives steps: its own target makes it, so that they run under every generator.")
  set(SK_LAUNCHER_ROUTE "" CACHE STRING
      "How sk_add_launcher makes a launcher's target: empty (by the generator), link or stub")
  set_property(CACHE SK_LAUNCHER_ROUTE PROPERTY STRINGS ";link;stub")
endif()
unset(_sk_role)

include("${CMAKE_CURRENT_LIST_DIR}/SkToolchainDlls.cmake")
# The words and values files of the install step.
include("${CMAKE_CURRENT_LIST_DIR}/SkInstallDlls.cmake")

# sk_add_launcher(<name> PROGRAM <target> | TARGET_PROGRAM <file> ...): its
# arguments and the properties it sets are in the README ("The target form"
# and "Reference"); how it works, in doc/internals.md ("How
# sk_add_launcher's PROGRAM form works" and the sections after it).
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
  # Else add_executable's own words, from inside this file.
  if(arg_PROGRAM AND name STREQUAL arg_PROGRAM)
    message(FATAL_ERROR "sk_add_launcher(${name}): the launcher's target cannot be named as its "
        "program's target ${arg_PROGRAM}; name it otherwise (${name}-run): its file takes the "
        "program's file name all the same")
  elseif(TARGET "${name}")
    message(FATAL_ERROR "sk_add_launcher(${name}): ${name} is a target already; "
        "the launcher's target needs a name of its own")
  elseif(NOT name MATCHES "^[A-Za-z0-9_.+-]+$")
    message(FATAL_ERROR "sk_add_launcher(${name}): '${name}' is no name of a target: "
        "it takes ASCII letters, digits and _ . + - alone")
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
  # Where the program would have gone, as CMake takes its directory: a
  # relative one from the program's binary directory.
  set(base "${CMAKE_CURRENT_BINARY_DIR}")
  set(from OUTPUT_DIRECTORY)
  if(NOT arg_OUTPUT_DIRECTORY AND arg_PROGRAM AND TARGET "${arg_PROGRAM}")
    get_target_property(program_dir "${arg_PROGRAM}" RUNTIME_OUTPUT_DIRECTORY)
    if(program_dir)
      set(arg_OUTPUT_DIRECTORY "${program_dir}")
      set(from "RUNTIME_OUTPUT_DIRECTORY of ${arg_PROGRAM}")
      get_target_property(base "${arg_PROGRAM}" BINARY_DIR)
    endif()
  endif()
  if(NOT arg_OUTPUT_DIRECTORY AND CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    set(from CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  elseif(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  _sk_plain_directory("${name}" arg_OUTPUT_DIRECTORY "${from}")
  # As the build's own outputs are: a relative directory is in the build tree.
  get_filename_component(arg_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${base}")

  # The platform's library search variable, where the launcher has
  # directories for it (_sk_library_dir_args): a launcher of a file without
  # any keeps the variable as it finds it.
  _sk_toolchain_dll_dirs(toolchain_dirs)
  if(NOT DEFINED arg_LIB_PATH_VAR AND (arg_PROGRAM OR arg_LIB_PATH_DIRS OR toolchain_dirs))
    if(WIN32)
      set(arg_LIB_PATH_VAR PATH)
    else()
      set(arg_LIB_PATH_VAR LD_LIBRARY_PATH)
    endif()
  endif()
  if(arg_PROGRAM)
    # The directories found are the host's own paths.
    if(NOT arg_WINDOWS_FORM AND WIN32 AND CMAKE_HOST_WIN32)
      set(arg_WINDOWS_FORM given)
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
  set(made "${arg_OUTPUT_DIRECTORY}")
  if(made MATCHES "[$]<CONFIG>")
    set(made "")
    foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
      string(REPLACE "$<CONFIG>" "${config}" config_dir "${arg_OUTPUT_DIRECTORY}")
      list(APPEND made "${config_dir}")
    endforeach()
  endif()
  foreach(config_dir IN LISTS made)
    if(EXISTS "${config_dir}" AND NOT IS_DIRECTORY "${config_dir}")
      message(FATAL_ERROR "sk_add_launcher(${name}): its directory ${config_dir} is a file")
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${made} "${CMAKE_CURRENT_BINARY_DIR}/sk")

  # Each list goes as one argument, so that no value of it is taken for a
  # keyword.
  _sk_add_launcher_target(${name} PROGRAM "${arg_PROGRAM}" TARGET_PROGRAM "${arg_TARGET_PROGRAM}"
      DIRECTORY "${arg_OUTPUT_DIRECTORY}" OUTPUT_NAME "${arg_OUTPUT_NAME}"
      SCRIPT "${script_file}" TEMPLATE "${template}" TOOL_DEPENDS "${tool_depends}"
      OPTIONS "${args}" LIB_PATH_DIRS "${arg_LIB_PATH_DIRS}")
endfunction()

# The functions below take their keywords' values as given, an empty one
# included (as CMake 3.31 and later do under CMP0174).
if(POLICY CMP0174)
  cmake_policy(SET CMP0174 NEW)
endif()

# <var>: the launcher's directory, taken from <what>, as a plain path, but
# for $<CONFIG> under a multi-configuration generator (the launcher's place
# is then that configuration's own). Expressions whose value is the same in
# every configuration, $<1:...> and $<0:...>, the usual way to keep CMake
# from adding the configuration, are resolved; any other is refused, and so
# is a ';' or a line feed, which would split the launcher's arguments.
# With a fourth argument <why>, a refusal is its reason in <why>, and no
# error.
function(_sk_plain_directory name var what)
  set(dir "${${var}}")
  if(ARGC GREATER 3)
    set(${ARGV3} "" PARENT_SCOPE)
  endif()
  set(given "${dir}")
  set(open "[$]<([01]):(([^<>]|[$]<CONFIG>)*)>")
  while(dir MATCHES "${open}")
    if(CMAKE_MATCH_1)
      set(value "${CMAKE_MATCH_2}")
    else()
      set(value "")
    endif()
    string(FIND "${dir}" "${CMAKE_MATCH_0}" at)
    string(LENGTH "${CMAKE_MATCH_0}" length)
    string(SUBSTRING "${dir}" 0 ${at} head)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${dir}" ${at} -1 tail)
    set(dir "${head}${value}${tail}")
  endwhile()
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(NOT multi)
    string(REPLACE "$<CONFIG>" "${CMAKE_BUILD_TYPE}" dir "${dir}")
  endif()
  string(REPLACE "$<CONFIG>" "" rest "${dir}")
  set(why "")
  if(rest MATCHES "[$]<")
    string(CONCAT why "the ${what} '${given}' holds a generator expression, which the "
        "launcher's place cannot be: give a plain directory ($<CONFIG>, $<1:...> and $<0:...> "
        "are taken)")
  elseif(dir MATCHES "[;\n]")
    string(REPLACE "\n" "\\n" given "${given}")
    string(CONCAT why "the ${what} '${given}' holds a ';' or a line feed, which would split "
        "the launcher's arguments")
  endif()
  if(why AND ARGC GREATER 3)
    set(${ARGV3} "${why}" PARENT_SCOPE)
    return()
  elseif(why)
    message(FATAL_ERROR "sk_add_launcher(${name}): ${why}")
  endif()
  set(${var} "${dir}" PARENT_SCOPE)
endfunction()

# Refuses a program's file name that the companion script cannot hold
# (stamp/fill.cpp takes these bytes alone), in one line, where the build
# would refuse it and leave the directory's later launchers unmade.
# With a fourth argument <why>, a refusal is its reason in <why>, and no
# error.
function(_sk_check_program_name name file what)
  set(why "")
  if(NOT file MATCHES "^[A-Za-z0-9_.+,%@=^-]+$")
    string(CONCAT why "the program's file name '${file}' (the ${what}) cannot stand in the "
        "companion script: it takes ASCII letters, digits and - _ . + , % @ = ^ alone")
  endif()
  if(ARGC GREATER 3)
    set(${ARGV3} "${why}" PARENT_SCOPE)
  elseif(why)
    message(FATAL_ERROR "sk_add_launcher(${name}): ${why}")
  endif()
endfunction()

# <out>: the executable targets of the project that are no launcher and
# have none.
function(_sk_programs_without_launcher out)
  set(result "")
  _sk_project_targets(targets "${CMAKE_SOURCE_DIR}" BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(launcher ${target} _SK_LAUNCHER)
    get_target_property(file ${target} SK_LAUNCHER_FILE)
    if(type STREQUAL "EXECUTABLE" AND NOT launcher AND NOT file)
      list(APPEND result ${target})
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# <out>: the arguments that give a launcher its library directories, in
# their order: --lib-dir-of=<libraries> (one argument whose generator
# expression names the runtime libraries' files, when given), then a
# --lib-path-dir for each of <dirs>, then for each of the toolchain's DLL
# directories, after every directory of the project's, so that a project
# DLL named like one of them wins. The one place where a launcher's list is
# put together, in both forms.
function(_sk_library_dir_args out libraries dirs)
  set(result "")
  if(NOT libraries STREQUAL "")
    list(APPEND result "--lib-dir-of=${libraries}")
  endif()
  _sk_toolchain_dll_dirs(toolchain_dirs)
  foreach(dir IN LISTS dirs toolchain_dirs)
    list(APPEND result --lib-path-dir "${dir}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# <out>: how a launcher's target is made, in both forms, by the generator:
# directory (the Makefiles: one target per directory in all, a rule per
# launcher), each (Ninja on a POSIX host: one sk-launcher --link-each per
# directory), link (Ninja on a Windows host: each launcher's link is
# sk-launcher --link) or stub (any other generator: a linked stub written
# over). Why, and what each costs: "How a launcher is made: the routes" in
# doc/internals.md. The cache variable SK_LAUNCHER_ROUTE forces link or
# stub with any generator (bench/scale.sh, the package suite).
function(_sk_launcher_route out name)
  if(NOT SK_LAUNCHER_ROUTE MATCHES "^(link|stub|)$")
    message(FATAL_ERROR "sk_add_launcher(${name}): SK_LAUNCHER_ROUTE is link, stub or empty, not '${SK_LAUNCHER_ROUTE}'")
  endif()
  if(SK_LAUNCHER_ROUTE STREQUAL "stub" OR NOT CMAKE_GENERATOR MATCHES "Ninja|Makefiles")
    set(route stub)
  elseif(SK_LAUNCHER_ROUTE STREQUAL "link")
    set(route link)
  elseif(CMAKE_GENERATOR MATCHES "^Ninja" AND CMAKE_HOST_UNIX)
    set(route each)
  elseif(CMAKE_GENERATOR MATCHES "Makefiles")
    set(route directory)
  else()
    set(route link)
  endif()
  set(${out} ${route} PARENT_SCOPE)
endfunction()

# <out>: the target of the current directory that makes its launchers
# (routes each and directory), named after the directory: made on the
# first call, declared at the directory's end.
function(_sk_directory_target out)
  # The set: the directory's launchers in all (""), or those of programs
  # that the opt-in gives launchers and that are outside all (_out_of_all).
  set(launcher_set "${ARGV1}")
  get_property(target DIRECTORY PROPERTY _SK_LAUNCHERS_TARGET${launcher_set})
  if(NOT target)
    file(RELATIVE_PATH target "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    string(MAKE_C_IDENTIFIER "sk_launchers${launcher_set}_${target}" target)
    string(REGEX REPLACE "_$" "" target "${target}")
    # a-b and a_b are one identifier.
    get_property(taken GLOBAL PROPERTY _SK_LAUNCHERS_TARGETS)
    set(base "${target}")
    set(count 1)
    while("${target}" IN_LIST taken OR TARGET "${target}")
      math(EXPR count "${count} + 1")
      set(target "${base}_${count}")
    endwhile()
    set_property(GLOBAL APPEND PROPERTY _SK_LAUNCHERS_TARGETS "${target}")
    set_property(DIRECTORY PROPERTY _SK_LAUNCHERS_TARGET${launcher_set} "${target}")
  endif()
  set(${out} "${target}" PARENT_SCOPE)
endfunction()

# <out>: the configurations whose own output directories a program may
# have: every one of a multi-configuration generator, else the build type.
function(_sk_configurations out)
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi)
    set(${out} "${CMAKE_CONFIGURATION_TYPES}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_BUILD_TYPE}" PARENT_SCOPE)
  endif()
endfunction()

# <name>, in both forms, is an executable target with no object of its
# own whose link is the stamp, made by its route (_sk_launcher_route). The
# form decides only where --target and the directories come from: PROGRAM,
# a target (_sk_program_form), or TARGET_PROGRAM, a file (_sk_file_form).
# Its arguments are sk-launcher's own, one a line, written with the build
# system per configuration (only when their text changes), on which the
# stamp depends with sk-launcher and the template: the launcher is made
# again exactly when one of them changes. OPTIONS: every option of the run
# but --target, the template, the files written and the lib-path
# directories.
function(_sk_add_launcher_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
      "PROGRAM;TARGET_PROGRAM;DIRECTORY;OUTPUT_NAME;SCRIPT;TEMPLATE;TOOL_DEPENDS;OPTIONS;LIB_PATH_DIRS"
      "")
  if(arg_PROGRAM)
    _sk_program_form(form ${name} PROGRAM "${arg_PROGRAM}" DIRECTORY "${arg_DIRECTORY}"
        OUTPUT_NAME "${arg_OUTPUT_NAME}" SCRIPT "${arg_SCRIPT}")
  else()
    _sk_file_form(form ${name} TARGET_PROGRAM "${arg_TARGET_PROGRAM}" DIRECTORY "${arg_DIRECTORY}"
        OUTPUT_NAME "${arg_OUTPUT_NAME}" SCRIPT "${arg_SCRIPT}")
  endif()
  set(program "${form_PROGRAM}")
  _sk_at_project_end()

  _sk_launcher_route(route "${name}")
  # The opt-in's launcher of a program outside all is outside all with
  # it, in a set of its own (_sk_directory_target).
  set(launcher_set "")
  if(program)
    get_target_property(launch_all "${program}" _SK_LAUNCH_ALL)
    get_target_property(out_of_all "${program}" EXCLUDE_FROM_ALL)
    if(launch_all AND out_of_all)
      set(launcher_set _out_of_all)
    endif()
  endif()
  # A GUI program gets a GUI launcher, read when the build system is
  # written, so that a later WIN32_EXECUTABLE counts too.
  set(gui_of "")
  if(program AND WIN32 AND NOT "--subsystem" IN_LIST arg_OPTIONS)
    set(gui_of "${program}")
  endif()

  set(lines --target "${form_TARGET}" ${arg_OPTIONS}
      --template "${arg_TEMPLATE}" --script "${form_SCRIPT}" -o "${form_LAUNCHER}")
  # Its sources and language are its route's.
  add_executable(${name})
  set_target_properties(${name} PROPERTIES
      OUTPUT_NAME "${form_OUTPUT_NAME}"
      RUNTIME_OUTPUT_DIRECTORY "$<1:${form_PLACE}>"
      LINKER_LANGUAGE SK_LAUNCHER
      ADDITIONAL_CLEAN_FILES "${form_SCRIPT}"
      _SK_PROGRAM "${program}"
      SK_LAUNCHER_FILE "${form_LAUNCHER}"
      SK_SCRIPT_FILE "${form_SCRIPT}"
      _SK_ROUTE ${route}
      _SK_SET "${launcher_set}"
      # What _sk_launcher_arguments puts together.
      _SK_LINES "${lines}"
      _SK_LIBRARIES "${form_LIBRARIES}"
      _SK_LIB_PATH_DIRS "${arg_LIB_PATH_DIRS}"
      _SK_GUI_OF "${gui_of}")
  if(program OR arg_TOOL_DEPENDS)
    add_dependencies(${name} ${program} ${arg_TOOL_DEPENDS})
  endif()
  if(launcher_set)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  cmake_language(CALL _sk_route_${route} ${name})

  # A DLL platform's CMake knows the program's DLLs. Elsewhere the program's
  # links are walked when the whole project is read, since a library may be
  # declared, or linked to another, after this call.
  if(NOT program)
  elseif(CMAKE_IMPORT_LIBRARY_SUFFIX)
    set_property(TARGET ${name} PROPERTY _SK_RUNTIME_LIBRARIES "$<TARGET_RUNTIME_DLLS:${program}>")
  else()
    set_property(GLOBAL APPEND PROPERTY _SK_PENDING ${name})
  endif()
  if(program)
    set_property(GLOBAL APPEND PROPERTY _SK_PROGRAM_LAUNCHERS ${name})
  endif()
  # At the end of this directory: its launchers' target.
  get_property(here DIRECTORY PROPERTY _SK_LAUNCHERS)
  if(NOT here)
    cmake_language(DEFER CALL _sk_add_launcher_directory_end)
  endif()
  set_property(DIRECTORY APPEND PROPERTY _SK_LAUNCHERS "${name}")
endfunction()

# The TARGET_PROGRAM form, in <out>_PROGRAM (empty), <out>_LAUNCHER,
# <out>_PLACE (the launcher's directory as its target takes it),
# <out>_OUTPUT_NAME, <out>_SCRIPT, <out>_TARGET (--target) and
# <out>_LIBRARIES (empty: every directory is given).
function(_sk_file_form out name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TARGET_PROGRAM;DIRECTORY;OUTPUT_NAME;SCRIPT" "")
  set(output_name "${arg_OUTPUT_NAME}")
  if(NOT output_name)
    set(output_name "${name}")
  endif()
  set(launcher "${arg_DIRECTORY}/${output_name}${CMAKE_EXECUTABLE_SUFFIX}")
  _sk_claim_file("${name}" "${launcher}")
  string(REPLACE ">" "$<ANGLE-R>" place "${arg_DIRECTORY}")
  string(REPLACE "$<CONFIG$<ANGLE-R>" "$<CONFIG>" place "${place}")
  string(GENEX_STRIP "${arg_TARGET_PROGRAM}" plain)
  if(plain STREQUAL arg_TARGET_PROGRAM)
    get_filename_component(program_file "${arg_TARGET_PROGRAM}" NAME)
    _sk_check_program_name("${name}" "${program_file}" "TARGET_PROGRAM")
  endif()
  set(${out}_PROGRAM "" PARENT_SCOPE)
  set(${out}_LAUNCHER "${launcher}" PARENT_SCOPE)
  set(${out}_PLACE "${place}" PARENT_SCOPE)
  set(${out}_OUTPUT_NAME "${output_name}" PARENT_SCOPE)
  set(${out}_SCRIPT "${arg_SCRIPT}" PARENT_SCOPE)
  set(${out}_TARGET "${arg_TARGET_PROGRAM}" PARENT_SCOPE)
  set(${out}_LIBRARIES "" PARENT_SCOPE)
endfunction()

# The PROGRAM form, in the variables of _sk_file_form: <out>_PROGRAM is
# the program's target (an alias's own), and the program is built into the
# launcher's .libs, with the properties it relies on kept (_sk_keep).
function(_sk_program_form out name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PROGRAM;DIRECTORY;OUTPUT_NAME;SCRIPT" "")
  set(program "${arg_PROGRAM}")
  set(dir "${arg_DIRECTORY}")
  set(output_name "${arg_OUTPUT_NAME}")
  set(script_file "${arg_SCRIPT}")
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
  get_target_property(other "${program}" _SK_LAUNCHER)
  if(other)
    message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM ${program} has the launcher "
        "${other} already; a program has one launcher")
  endif()
  # The launcher's file name: the program's own, read now, as
  # SK_LAUNCHER_FILE is; _sk_check_kept refuses a later change.
  _sk_kept_value(program_name "${program}" OUTPUT_NAME)
  if(NOT output_name)
    string(GENEX_STRIP "${program_name}" plain)
    if(NOT plain STREQUAL program_name)
      message(FATAL_ERROR "sk_add_launcher(${name}): the OUTPUT_NAME of ${program} is a "
          "generator expression; give the launcher's OUTPUT_NAME")
    endif()
    set(output_name "${program_name}")
  endif()
  if(WIN32)
    set(suffix .exe)
  else()
    get_target_property(suffix "${program}" SUFFIX)
    if(NOT suffix)
      set(suffix "${CMAKE_EXECUTABLE_SUFFIX}")
    endif()
  endif()
  string(GENEX_STRIP "${program_name}" plain)
  if(plain STREQUAL program_name)
    _sk_check_program_name("${name}" "${program_name}${suffix}" "OUTPUT_NAME of ${program}")
  endif()
  # Each configuration of a multi-configuration generator has places of its
  # own, as CMake gives its outputs: <dir>/<config>/, the program in
  # <dir>/<config>/.libs/, the script in sk/<config>/. A generator
  # expression in a directory keeps CMake from adding the configuration to
  # it, again, and after .libs.
  string(REPLACE ">" "$<ANGLE-R>" dir_genex "${dir}")
  string(REPLACE "$<CONFIG$<ANGLE-R>" "$<CONFIG>" dir_genex "${dir_genex}")
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi)
    # A directory of $<CONFIG> is the configuration's own already.
    set(place "${dir_genex}/$<CONFIG>")
    set(config_dir "${dir}/$<CONFIG>")
    if(dir MATCHES "[$]<CONFIG>")
      set(place "${dir_genex}")
      set(config_dir "${dir}")
    endif()
    set(script_file "${CMAKE_CURRENT_BINARY_DIR}/sk/$<CONFIG>/${name}.sh")
    # sk-launcher makes no directory.
    foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
      string(REPLACE "$<CONFIG>" "${config}" made "${config_dir}")
      file(MAKE_DIRECTORY "${made}" "${CMAKE_CURRENT_BINARY_DIR}/sk/${config}")
    endforeach()
  else()
    set(place "${dir}")
  endif()
  set(launcher "${place}/${output_name}${CMAKE_EXECUTABLE_SUFFIX}")
  _sk_claim_file("${name}" "${launcher}")
  set(${out}_PLACE "${place}" PARENT_SCOPE)

  # $<1:...>: else CMake would add the configuration. A directory of the
  # program's own configuration would win over it: each is set too.
  if(NOT multi)
    set(place "${dir_genex}")
  endif()
  set(program_dir "$<1:${place}/.libs>")
  set_target_properties(${program} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "${program_dir}"
      _SK_LAUNCHER "${name}")
  set(kept RUNTIME_OUTPUT_DIRECTORY)
  _sk_configurations(configs)
  foreach(config IN LISTS configs)
    string(TOUPPER "${config}" config)
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY_${config} "${program_dir}")
    list(APPEND kept RUNTIME_OUTPUT_DIRECTORY_${config})
  endforeach()
  # A Windows launcher starts .libs/<target>.exe; a POSIX one the target as
  # it is named, which is the platform's own name.
  if(WIN32)
    set_target_properties(${program} PROPERTIES SUFFIX ".exe")
  endif()
  list(APPEND kept SUFFIX OUTPUT_NAME)
  _sk_keep("${program}" ${kept})

  set(${out}_PROGRAM "${program}" PARENT_SCOPE)
  set(${out}_LAUNCHER "${launcher}" PARENT_SCOPE)
  set(${out}_OUTPUT_NAME "${output_name}" PARENT_SCOPE)
  set(${out}_SCRIPT "${script_file}" PARENT_SCOPE)
  set(${out}_TARGET "$<TARGET_FILE_NAME:${program}>" PARENT_SCOPE)
  set(${out}_LIBRARIES
      "$<JOIN:$<TARGET_GENEX_EVAL:${name},$<TARGET_PROPERTY:${name},_SK_RUNTIME_LIBRARIES>>,\n@LINE@--lib-dir-of=>"
      PARENT_SCOPE)
endfunction()

# <out>: the value of a program's <property> that its launcher relies on:
# the property, or, for an OUTPUT_NAME not set, the target's name.
function(_sk_kept_value out program property)
  get_property(value TARGET ${program} PROPERTY ${property})
  if(property STREQUAL "OUTPUT_NAME" AND NOT value)
    set(value "${program}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Keeps the program's <property>... as they are now, for _sk_check_kept.
function(_sk_keep program)
  foreach(property IN LISTS ARGN)
    _sk_kept_value(value ${program} ${property})
    set_property(GLOBAL PROPERTY "_SK_KEPT:${program}:${property}" "${value}")
  endforeach()
  set_property(GLOBAL PROPERTY "_SK_KEPT:${program}" "${ARGN}")
endfunction()

# <out>: the launcher's arguments, one a line, each line after <prefix>
# (stamp/link_args.h): the options, a --lib-dir-of line for each runtime
# library (_SK_RUNTIME_LIBRARIES), then the lib-path directories given,
# then, for a GUI program, --subsystem windows.
function(_sk_launcher_arguments out name prefix)
  get_property(lines TARGET ${name} PROPERTY _SK_LINES)
  get_property(libraries TARGET ${name} PROPERTY _SK_LIBRARIES)
  get_property(lib_dirs TARGET ${name} PROPERTY _SK_LIB_PATH_DIRS)
  get_property(gui_of TARGET ${name} PROPERTY _SK_GUI_OF)
  string(REPLACE "@LINE@" "${prefix}" libraries "${libraries}")
  _sk_library_dir_args(lib_args "${libraries}" "${lib_dirs}")
  list(APPEND lines ${lib_args})
  string(REPLACE ";" "\n${prefix}" content "${prefix}${lines}")
  if(gui_of)
    string(APPEND content
        "$<$<BOOL:$<TARGET_PROPERTY:${gui_of},WIN32_EXECUTABLE>>:\n${prefix}--subsystem\n${prefix}windows>")
  endif()
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

# <out>: the file of the launcher's arguments, generated per configuration
# in sk/ of the caller's binary directory (the routes directory, link and
# stub).
function(_sk_launcher_args_file out name)
  _sk_launcher_arguments(content ${name} "")
  set(args_file "${CMAKE_CURRENT_BINARY_DIR}/sk/${name}-$<CONFIG>.args")
  file(GENERATE OUTPUT "${args_file}" CONTENT "${content}\n")
  set(${out} "${args_file}" PARENT_SCOPE)
endfunction()

# What the stamp depends on: <args_file>, sk-launcher and the template.
function(_sk_launcher_link_depends name args_file)
  get_target_property(template StagekitLauncher::sk-launcher SK_TEMPLATE)
  set_target_properties(${name} PROPERTIES
      LINK_DEPENDS "${args_file};$<TARGET_FILE:StagekitLauncher::sk-launcher>;${template}")
endfunction()

# sk-launcher as a plain path, for a link rule, which takes no generator
# expression; the directory's end writes the rule with it.
function(_sk_note_tool)
  get_target_property(tool StagekitLauncher::sk-launcher SK_EXECUTABLE)
  if(NOT tool)
    get_target_property(tool StagekitLauncher::sk-launcher IMPORTED_LOCATION)
  endif()
  set_property(DIRECTORY PROPERTY _SK_LAUNCHERS_TOOL "${tool}")
endfunction()

# The opt-in (StagekitLaunchAll.cmake) gives a program a launcher that is
# made before the program, since the program's own build steps (a
# POST_BUILD test discovery) run it: on the routes each and directory the
# program waits for the directory's target, which needs no program.
function(_sk_program_waits name directory_target)
  get_property(program TARGET ${name} PROPERTY _SK_PROGRAM)
  if(program)
    get_target_property(launch_all "${program}" _SK_LAUNCH_ALL)
    if(launch_all)
      add_dependencies(${program} ${directory_target})
    endif()
  endif()
endfunction()

# The route each ("How a launcher is made: the routes" in
# doc/internals.md): the launcher is a block of the directory's list, made
# by the directory's one sk-launcher --link-each run, which
# _sk_add_launcher_directory_end declares; the link, by the rule of the
# language SK_LAUNCHER, has no input file, so it runs only for a launcher
# that is missing.
function(_sk_route_each name)
  get_property(launcher_set TARGET ${name} PROPERTY _SK_SET)
  _sk_launcher_arguments(content ${name} "=")
  set_property(DIRECTORY APPEND_STRING PROPERTY _SK_LAUNCHERS_LIST${launcher_set} "${content}\n\n")
  _sk_note_tool()
  target_sources(${name} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  target_link_options(${name} PRIVATE
      "--sk-each=${CMAKE_CURRENT_BINARY_DIR}/sk/launchers${launcher_set}-$<CONFIG>.list")
  _sk_directory_target(each_target "${launcher_set}")
  add_dependencies(${name} ${each_target})
  _sk_program_waits(${name} ${each_target})
endfunction()

# The route directory: a rule of the directory's target in all makes the
# launcher (_sk_add_launcher_directory_end), but for a launcher with build
# steps of its own, which its own target's link makes.
function(_sk_route_directory name)
  get_property(launcher_set TARGET ${name} PROPERTY _SK_SET)
  _sk_stamp_link(args_file ${name})
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON _SK_ARGS_FILE "${args_file}")
  _sk_directory_target(directory_target "${launcher_set}")
  _sk_program_waits(${name} ${directory_target})
endfunction()

# The route link: the launcher's target in all, its link sk-launcher
# --link, by the rule of the language SK_LAUNCHER.
function(_sk_route_link name)
  _sk_stamp_link(args_file ${name})
endfunction()

# The link of the routes link and directory: sk-launcher --link on the
# launcher's file of arguments (<args_file>), by the rule of the language
# SK_LAUNCHER.
function(_sk_stamp_link args_file name)
  _sk_launcher_args_file(file ${name})
  _sk_launcher_link_depends(${name} "${file}")
  target_sources(${name} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  target_link_options(${name} PRIVATE "--sk-args=${file}")
  _sk_note_tool()
  set_property(DIRECTORY PROPERTY _SK_LAUNCHERS_LINK ON)
  set(${args_file} "${file}" PARENT_SCOPE)
endfunction()

# The route stub: the target links a stub of one line, which sk-launcher
# writes the launcher over right after the link.
function(_sk_route_stub name)
  # The stub is compiled and linked: by a language of this directory's,
  # whose rules are its variables (a project may enable C or C++ in a
  # subdirectory alone).
  if(CMAKE_C_COMPILER_LOADED)
    set(lang C)
  elseif(CMAKE_CXX_COMPILER_LOADED)
    set(lang CXX)
  else()
    message(FATAL_ERROR "sk_add_launcher(${name}): on the route stub a launcher's target "
        "links a stub of C or C++, and neither is enabled in ${CMAKE_CURRENT_SOURCE_DIR}; "
        "enable one there (enable_language(C))")
  endif()
  _sk_launcher_args_file(args_file ${name})
  _sk_launcher_link_depends(${name} "${args_file}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/sk/stub.${lang}.c")
  file(CONFIGURE OUTPUT "${source}" CONTENT
      "/* The program that sk-launcher writes a launcher over. */\nint main(void) { return 0; }\n")
  set_source_files_properties("${source}" PROPERTIES LANGUAGE ${lang})
  target_sources(${name} PRIVATE "${source}")
  get_property(script_file TARGET ${name} PROPERTY SK_SCRIPT_FILE)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE ${lang})
  add_custom_command(TARGET ${name} POST_BUILD
      COMMAND "$<TARGET_FILE:StagekitLauncher::sk-launcher>" --link "--sk-args=${args_file}"
      BYPRODUCTS "${script_file}"
      COMMENT "Stamping the launcher ${name}"
      VERBATIM)
endfunction()

# Refuses a second launcher of one file, naming both; _sk_check_files
# checks every launcher once the whole project is read.
function(_sk_claim_file name file)
  get_property(owner GLOBAL PROPERTY "_SK_FILE_OWNER:${file}")
  if(owner)
    message(FATAL_ERROR "sk_add_launcher(${name}): its file ${file} is the launcher ${owner}'s already")
  endif()
  set_property(GLOBAL PROPERTY "_SK_FILE_OWNER:${file}" "${name}")
  set_property(GLOBAL APPEND PROPERTY _SK_ALL_LAUNCHERS "${name}")
endfunction()

# Schedules _sk_add_launcher_end once, at the end of the top directory.
function(_sk_at_project_end)
  get_property(queued GLOBAL PROPERTY _SK_QUEUED)
  if(NOT queued)
    set_property(GLOBAL PROPERTY _SK_QUEUED ON)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _sk_add_launcher_end)
  endif()
endfunction()

# 1 in <out> when the launcher target <name> has build steps of its own
# (add_custom_command(TARGET)), which CMake does not tell: the property
# SK_BUILD_STEPS says so, and gtest_discover_tests marks its target with
# CTEST_DISCOVERED_TEST_COUNTER. A test list depends on the program.
function(_sk_build_steps out name)
  get_target_property(steps ${name} SK_BUILD_STEPS)
  get_target_property(discovered ${name} CTEST_DISCOVERED_TEST_COUNTER)
  if(steps OR discovered)
    set(${out} 1 PARENT_SCOPE)
  else()
    set(${out} 0 PARENT_SCOPE)
  endif()
endfunction()

# At the end of a directory with launchers, in its scope: how each is made
# (by its own target when it has build steps, else by its route), the link
# rule of the language SK_LAUNCHER, which CMake reads from the directory's
# variables, and the targets that make them on the routes each and
# directory.
function(_sk_add_launcher_directory_end)
  get_property(launchers DIRECTORY PROPERTY _SK_LAUNCHERS)
  foreach(name IN LISTS launchers)
    get_property(route TARGET ${name} PROPERTY _SK_ROUTE)
    _sk_build_steps(steps ${name})
    if(steps)
      _sk_made_with_steps(${name})
    elseif(route STREQUAL "directory")
      _sk_directory_rule(${name})
    endif()
  endforeach()
  _sk_link_rule(rule)
  if(NOT rule STREQUAL "")
    set(CMAKE_SK_LAUNCHER_LINK_EXECUTABLE "${rule}" PARENT_SCOPE)
  endif()
  foreach(launcher_set IN ITEMS "" _out_of_all)
    _sk_declare_directory_target("${launcher_set}")
  endforeach()
endfunction()

# A launcher with build steps is made by its own target, in all, and its
# link follows its program's, so that the steps run under every generator
# and again when the program changes.
function(_sk_made_with_steps name)
  get_property(route TARGET ${name} PROPERTY _SK_ROUTE)
  get_property(program TARGET ${name} PROPERTY _SK_PROGRAM)
  get_property(launcher_set TARGET ${name} PROPERTY _SK_SET)
  if(program)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:${program}>")
  endif()
  # That link leaves a launcher that is there as it is: it is newer
  # than the program all the same.
  if(program AND route STREQUAL "each")
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E touch_nocreate "$<TARGET_FILE:${name}>" VERBATIM)
  endif()
  if(route STREQUAL "directory" AND NOT launcher_set)
    set_property(TARGET ${name} PROPERTY EXCLUDE_FROM_ALL OFF)
  endif()
endfunction()

# The route directory's rule for a launcher, whose output is the launcher
# alone, and no comment: a second output, or a comment (CMake's own by
# default), would cost a CMake process each time it runs. Its file goes in
# the directory's _SK_OUTPUTS<launcher_set>.
function(_sk_directory_rule name)
  get_property(tool DIRECTORY PROPERTY _SK_LAUNCHERS_TOOL)
  get_target_property(template StagekitLauncher::sk-launcher SK_TEMPLATE)
  get_target_property(tool_depends StagekitLauncher::sk-launcher SK_TOOL_DEPENDS)
  if(NOT tool_depends)
    set(tool_depends "")
  endif()
  get_property(launcher_set TARGET ${name} PROPERTY _SK_SET)
  get_property(launcher TARGET ${name} PROPERTY SK_LAUNCHER_FILE)
  get_property(script_file TARGET ${name} PROPERTY SK_SCRIPT_FILE)
  get_property(args_file TARGET ${name} PROPERTY _SK_ARGS_FILE)
  add_custom_command(OUTPUT "${launcher}"
      COMMAND "${tool}" --link "--sk-args=${args_file}"
      DEPENDS "${args_file}" "$<TARGET_FILE:StagekitLauncher::sk-launcher>" "${template}"
              ${tool_depends}
      BYPRODUCTS "${script_file}"
      COMMENT ""
      VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY _SK_OUTPUTS${launcher_set} "${launcher}")
  # The launcher's target goes after the directory's, and building it
  # finds its launcher made, but for a launcher whose file has the name
  # of its target: CMake takes a rule's input of that name for the
  # target, and the directory's target then goes after it.
  get_filename_component(file_name "${launcher}" NAME)
  string(REGEX REPLACE "[.]exe$" "" file_name "${file_name}")
  if(NOT file_name STREQUAL name)
    get_property(target DIRECTORY PROPERTY _SK_LAUNCHERS_TARGET${launcher_set})
    add_dependencies(${name} ${target})
  endif()
endfunction()

# <out>: the directory's link rule of the language SK_LAUNCHER, or empty:
# sk-launcher --link on the routes link and directory, and on the route
# each only for a launcher that is missing, its list's run again.
function(_sk_link_rule out)
  get_property(tool DIRECTORY PROPERTY _SK_LAUNCHERS_TOOL)
  if(CMAKE_HOST_WIN32)
    set(quoted "\"${tool}\"")
  else()
    string(REPLACE "'" "'\\''" quoted "${tool}")
    set(quoted "'${quoted}'")
  endif()
  get_property(link DIRECTORY PROPERTY _SK_LAUNCHERS_LINK)
  get_property(blocks DIRECTORY PROPERTY _SK_LAUNCHERS_LIST)
  get_property(blocks_out_of_all DIRECTORY PROPERTY _SK_LAUNCHERS_LIST_out_of_all)
  set(rule "")
  if(link)
    # A link on the route each given this rule makes its directory's list.
    set(rule "${quoted} --link <LINK_FLAGS>")
  elseif(blocks OR blocks_out_of_all)
    set(rule "test -f <TARGET> || ${quoted} --link <LINK_FLAGS>")
  endif()
  set(${out} "${rule}" PARENT_SCOPE)
endfunction()

# The target of the directory's <launcher_set> (_sk_directory_target), when it has
# launchers: on the route each the one sk-launcher --link-each run on the
# list of their arguments, on the route directory the rules of
# _sk_directory_rule. The set in all is made by all; the other, by the
# programs that need it.
function(_sk_declare_directory_target launcher_set)
  get_property(target DIRECTORY PROPERTY _SK_LAUNCHERS_TARGET${launcher_set})
  get_property(blocks DIRECTORY PROPERTY _SK_LAUNCHERS_LIST${launcher_set})
  get_property(outputs DIRECTORY PROPERTY _SK_OUTPUTS${launcher_set})
  if(blocks)
    get_property(tool DIRECTORY PROPERTY _SK_LAUNCHERS_TOOL)
    get_target_property(template StagekitLauncher::sk-launcher SK_TEMPLATE)
    get_target_property(tool_depends StagekitLauncher::sk-launcher SK_TOOL_DEPENDS)
    if(NOT tool_depends)
      set(tool_depends "")
    endif()
    set(list "${CMAKE_CURRENT_BINARY_DIR}/sk/launchers${launcher_set}-$<CONFIG>.list")
    set(done "${CMAKE_CURRENT_BINARY_DIR}/sk/launchers${launcher_set}-$<CONFIG>.done")
    file(GENERATE OUTPUT "${list}" CONTENT "${blocks}")
    file(RELATIVE_PATH where "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    add_custom_command(OUTPUT "${done}"
        COMMAND "${tool}" --link-each "${list}" "${done}"
        DEPENDS "${list}" "${tool}" "${template}" ${tool_depends}
        COMMENT "Stamping the launchers in ./${where}"
        VERBATIM)
    add_custom_target(${target} DEPENDS "${done}")
  elseif(outputs AND launcher_set)
    add_custom_target(${target} DEPENDS ${outputs})
  elseif(outputs)
    add_custom_target(${target} ALL DEPENDS ${outputs})
    # all builds a program outside all through its launcher, as with the
    # other generators; not one that the opt-in gave its launcher. (The
    # programs of all need no such order, which would go round where a
    # program's build runs a launcher of this directory.)
    get_property(launchers DIRECTORY PROPERTY _SK_LAUNCHERS)
    foreach(name IN LISTS launchers)
      get_property(program TARGET ${name} PROPERTY _SK_PROGRAM)
      if(program)
        get_target_property(excluded ${program} EXCLUDE_FROM_ALL)
        get_target_property(launch_all ${program} _SK_LAUNCH_ALL)
        if(excluded AND NOT launch_all)
          add_dependencies(${target} ${program})
        endif()
      endif()
    endforeach()
  endif()
endfunction()

# At install time, with the words that name its values file
# (_sk_add_uninstall_step): the build tree's install scripts (SCRIPT) and,
# for each launcher, its target (LAUNCHER), its file (FILE), its program's
# target (PROGRAM) and file (PROGRAM_FILE), and the program's install RPATH
# (RPATH, natively; - where there is none). A launcher belongs to the build
# tree only: install(TARGETS <launcher>) installs nothing, with one warning.
# That rule (found in the install scripts by the file it names) has put the
# launcher where it says, perhaps over the program installed there too: an
# installed file of the launcher's name and bytes is removed, and the
# program put back where its own rule installed it.
function(_sk_uninstall_launchers key value)
  _sk_read_values(line "" "${key}" "${value}")
  set(rules "")
  set(count 0)
  set(i 0)
  while(i LESS line_COUNT)
    set(key "${line_KEY_${i}}")
    set(value "${line_VALUE_${i}}")
    math(EXPR i "${i} + 1")
    if(key STREQUAL "SCRIPT")
      if(EXISTS "${value}")
        file(READ "${value}" text)
        string(APPEND rules "${text}")
      endif()
    elseif(key STREQUAL "LAUNCHER")
      math(EXPR count "${count} + 1")
      set(name_${count} "${value}")
    else()
      set(${key}_${count} "${value}")
    endif()
  endwhile()
  set(installed ${CMAKE_INSTALL_MANIFEST_FILES})
  list(REMOVE_DUPLICATES installed)
  set(at_launcher 0)
  while(at_launcher LESS count)
    math(EXPR at_launcher "${at_launcher} + 1")
    set(name "${name_${at_launcher}}")
    set(launcher "${FILE_${at_launcher}}")
    set(program "${PROGRAM_${at_launcher}}")
    set(program_file "${PROGRAM_FILE_${at_launcher}}")
    set(rpath "${RPATH_${at_launcher}}")
    string(FIND "${rules}" "FILES \"${launcher}\"" at)
    if(at EQUAL -1)
      continue()
    endif()
    if(program)
      set(program " ${program}")
    endif()
    message(WARNING "install(TARGETS ${name}): nothing installed: ${name} is a launcher "
        "(sk_add_launcher), which belongs to the build tree only; install its program${program} instead")
    get_filename_component(launcher_name "${launcher}" NAME)
    get_filename_component(program_name "${program_file}" NAME)
    string(FIND "${rules}" "FILES \"${program_file}\"" program_rule)
    foreach(file IN LISTS installed)
      get_filename_component(file_name "${file}" NAME)
      set(path "$ENV{DESTDIR}${file}")
      if(NOT file_name STREQUAL launcher_name OR NOT EXISTS "${path}" OR NOT EXISTS "${launcher}")
        continue()
      endif()
      file(SHA256 "${path}" installed_bytes)
      file(SHA256 "${launcher}" launcher_bytes)
      if(NOT installed_bytes STREQUAL launcher_bytes)
        continue()
      endif()
      set(times 0)
      foreach(entry IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        if(entry STREQUAL file)
          math(EXPR times "${times} + 1")
        endif()
      endforeach()
      file(REMOVE "${path}")
      # Twice in the manifest, and the program's rule names its file: the
      # program was installed there too, and the launcher over it.
      if(times GREATER 1 AND program_file AND file_name STREQUAL program_name
         AND NOT program_rule EQUAL -1)
        get_filename_component(destination "${path}" DIRECTORY)
        file(INSTALL DESTINATION "${destination}" TYPE EXECUTABLE FILES "${program_file}")
        if(rpath STREQUAL "-")
        elseif(rpath STREQUAL "")
          file(RPATH_REMOVE FILE "${path}")
        else()
          file(RPATH_SET FILE "${path}" NEW_RPATH "${rpath}")
        endif()
      else()
        set(kept "")
        foreach(entry IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
          if(NOT entry STREQUAL file)
            list(APPEND kept "${entry}")
          endif()
        endforeach()
        set(CMAKE_INSTALL_MANIFEST_FILES "${kept}")
      endif()
    endforeach()
  endwhile()
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# Once the whole project is read, in the top directory: each check and
# step in a function of its own.
function(_sk_add_launcher_end)
  _sk_resolve_pending_libraries()
  _sk_check_kept()
  _sk_check_files()
  _sk_add_uninstall_step()
endfunction()

# The native runtime libraries of the pending launchers
# (SkLinkClosure.cmake), now that every link is known.
function(_sk_resolve_pending_libraries)
  get_property(launchers GLOBAL PROPERTY _SK_PENDING)
  foreach(launcher IN LISTS launchers)
    get_target_property(program ${launcher} _SK_PROGRAM)
    _sk_runtime_libraries(files "${program}")
    set_property(TARGET ${launcher} PROPERTY _SK_RUNTIME_LIBRARIES "${files}")
  endforeach()
endfunction()

# Refuses a program property that its launcher relies on (_sk_keep),
# changed after the launcher took it.
function(_sk_check_kept)
  get_property(launchers GLOBAL PROPERTY _SK_PROGRAM_LAUNCHERS)
  foreach(launcher IN LISTS launchers)
    get_target_property(program ${launcher} _SK_PROGRAM)
    get_property(kept GLOBAL PROPERTY "_SK_KEPT:${program}")
    foreach(property IN LISTS kept)
      get_property(taken GLOBAL PROPERTY "_SK_KEPT:${program}:${property}")
      _sk_kept_value(now ${program} ${property})
      if("${now}" STREQUAL "${taken}")
      elseif(property STREQUAL "OUTPUT_NAME")
        # A name, shown as it is.
        message(FATAL_ERROR "sk_add_launcher(${launcher}): the OUTPUT_NAME of ${program} became "
            "${now} after its launcher took ${taken}; set it before sk_add_launcher")
      else()
        message(FATAL_ERROR "sk_add_launcher(${launcher}): the ${property} of ${program} became "
            "'${now}' after its launcher ${launcher} took '${taken}'; set it before sk_add_launcher")
      endif()
    endforeach()
  endforeach()
endfunction()

# Refuses a launcher whose file another executable target's would be,
# where its directory is plain: a multi-configuration generator puts each
# in a directory of its own.
function(_sk_check_files)
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi)
    return()
  endif()
  _sk_programs_without_launcher(targets)
  foreach(target IN LISTS targets)
    _sk_kept_value(output_name ${target} OUTPUT_NAME)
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
    get_property(owner GLOBAL PROPERTY "_SK_FILE_OWNER:${file}")
    if(owner)
      message(FATAL_ERROR "sk_add_launcher(${owner}): its file ${file} is the executable ${target}'s")
    endif()
  endforeach()
endfunction()

# The install step that keeps launchers out of an install
# (_sk_uninstall_launchers), after every other rule of the project:
# whatever directory's install(TARGETS) names a launcher, it has run by
# then.
function(_sk_add_uninstall_step)
  get_property(launchers GLOBAL PROPERTY _SK_ALL_LAUNCHERS)
  if(NOT launchers)
    return()
  endif()
  set(values "")
  _sk_project_directories(directories "${CMAKE_SOURCE_DIR}")
  foreach(directory IN LISTS directories)
    get_property(binary_dir DIRECTORY "${directory}" PROPERTY BINARY_DIR)
    _sk_value_line(values SCRIPT "${binary_dir}/cmake_install.cmake")
  endforeach()
  foreach(name IN LISTS launchers)
    get_target_property(launcher ${name} SK_LAUNCHER_FILE)
    get_property(program TARGET ${name} PROPERTY _SK_PROGRAM)
    set(program_file "")
    if(program)
      set(program_file "$<TARGET_FILE:${program}>")
    endif()
    if(CMAKE_IMPORT_LIBRARY_SUFFIX OR NOT program)
      set(rpath "-")
    else()
      set(rpath "$<JOIN:$<TARGET_PROPERTY:${program},INSTALL_RPATH>,:>")
    endif()
    _sk_value_line(values LAUNCHER "${name}")
    _sk_value_line(values FILE "${launcher}")
    _sk_value_line(values PROGRAM "${program}")
    _sk_value_line(values PROGRAM_FILE "${program_file}")
    _sk_value_line(values RPATH "${rpath}")
  endforeach()
  # After every other rule, so long as the project's CMP0082 is NEW (its
  # minimum 3.14 or later): before, a directory's own rules ran before
  # those of its subdirectories. The values that are generator expressions
  # are a generated file of each configuration's: install(CODE) evaluates
  # them only under the project's CMP0087 NEW (a minimum of 3.14 or later).
  set(words "")
  _sk_values_file(words uninstall-launchers "${values}")
  set(include "")
  _sk_script_word(include "" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  install(CODE "include(${include})\n_sk_uninstall_launchers(${words})" ALL_COMPONENTS)
endfunction()

# <out>: dir and every directory below it.
function(_sk_project_directories out dir)
  set(result "${dir}")
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _sk_project_directories(more "${subdir}")
    list(APPEND result ${more})
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

cmake_policy(POP)
