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
# Nothing is read from the caller's variables but CMake's own.

# The functions keep the policies of the version they are written for,
# whatever the calling project's minimum.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

# sk_add_launcher(<name>
#     PROGRAM <executable target> | TARGET_PROGRAM <file name>
#     [EXE_PATH_VAR <var>] [EXE_PATH_DIRS <absolute POSIX dir>...]
#     [LIB_PATH_VAR <var>] [LIB_PATH_DIRS <absolute POSIX dir>...]
#     [DEPLIBS <absolute path of a library description file>...]
#     [WINDOWS_FORM wine|msys|given]
#     [OUTPUT_DIRECTORY <dir>] [ABSOLUTE_DIRS])
# Makes the launcher <name> (with the tree's executable suffix) in
# OUTPUT_DIRECTORY (default: the side's own, else
# CMAKE_RUNTIME_OUTPUT_DIRECTORY, else the current binary directory): one
# sk-launcher run on the template, which also writes the filled companion
# script. The target <name>'s properties SK_LAUNCHER_FILE and SK_SCRIPT_FILE
# name the two files.
#
# PROGRAM: <name> is an executable target whose file is the launcher, so
# add_test, add_custom_command and $<TARGET_FILE:> take it as they take any
# program, with the cross emulator. The program is built into
# OUTPUT_DIRECTORY/.libs as <its output name> (with .exe on Windows), and
# built with <name>.
# The lib-path directories are those of its runtime libraries (every shared
# library target that it links, directly or not, and imported ones whose
# file is known), then LIB_PATH_DIRS. LIB_PATH_VAR defaults to the
# platform's library search path; on a Windows host WINDOWS_FORM to given.
#
# TARGET_PROGRAM: <name> is a custom target, and every value goes to
# sk-launcher as it is written here but the directories below.
#
# A directory inside CMAKE_BINARY_DIR, when the launcher is too, is recorded
# relative to the launcher, so the tree works wherever it is copied; any
# other stays absolute, and with ABSOLUTE_DIRS every one does.
function(sk_add_launcher name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ABSOLUTE_DIRS"
      "PROGRAM;TARGET_PROGRAM;EXE_PATH_VAR;LIB_PATH_VAR;OUTPUT_DIRECTORY;WINDOWS_FORM"
      "EXE_PATH_DIRS;LIB_PATH_DIRS;DEPLIBS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sk_add_launcher(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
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

  # The tree's root, which a relative directory may not leave; empty: none
  # is made relative.
  set(tree "")
  if(NOT arg_ABSOLUTE_DIRS)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${arg_OUTPUT_DIRECTORY}" NORMALIZE inside)
    if(inside)
      set(tree "${CMAKE_BINARY_DIR}")
    endif()
  endif()
  _sk_relative_dirs(arg_EXE_PATH_DIRS "${arg_EXE_PATH_DIRS}" "${tree}" "${arg_OUTPUT_DIRECTORY}")
  _sk_relative_dirs(arg_LIB_PATH_DIRS "${arg_LIB_PATH_DIRS}" "${tree}" "${arg_OUTPUT_DIRECTORY}")

  set(args "")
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
        "${script_file}" "${template}" "${tool_depends}" "${args}" "${arg_LIB_PATH_DIRS}"
        "${tree}")
    return()
  endif()

  foreach(dir IN LISTS arg_LIB_PATH_DIRS)
    list(APPEND args --lib-path-dir "${dir}")
  endforeach()
  set(launcher "${arg_OUTPUT_DIRECTORY}/${name}${CMAKE_EXECUTABLE_SUFFIX}")
  if(launcher STREQUAL "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    message(FATAL_ERROR "sk_add_launcher(${name}): the launcher would be the file that "
        "the build system names the custom target ${name} by; give another "
        "OUTPUT_DIRECTORY, or use PROGRAM")
  endif()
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

# The PROGRAM form. CMake has no executable target whose file another
# command makes: <name> is a real one, linked from a stub of one line, and
# sk-launcher writes the launcher over the stub right after the link. The
# link waits for a file that holds every input of that run, regenerated
# when the build system is, and for the command and the template, so the
# launcher is made again exactly when one of them changes.
function(_sk_add_launcher_of_target name program dir script_file template tool_depends args
         lib_dirs tree)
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
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if("C" IN_LIST languages)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/sk/${name}-stub.c")
  elseif("CXX" IN_LIST languages)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/sk/${name}-stub.cpp")
  else()
    message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM needs the language C or CXX "
        "enabled, to link the stub that the launcher replaces")
  endif()
  file(CONFIGURE OUTPUT "${stub}" CONTENT
"/* Linked only to give the launcher ${name} an executable target; the
   launcher itself is written over this program right after its link. */
int main(void)
{
    return 0;
}
")

  get_target_property(libs_dir ${program} SK_LIBS_DIR)
  if(libs_dir AND NOT libs_dir STREQUAL "${dir}/.libs")
    message(FATAL_ERROR "sk_add_launcher(${name}): PROGRAM ${program} is built into "
        "${libs_dir} for another launcher already; a program has one .libs")
  endif()
  # $<1:...>: a multi-configuration generator would put each configuration
  # in a directory of its own, and the launcher and its .libs apart.
  string(REPLACE ">" "$<ANGLE-R>" dir_genex "${dir}")
  set_target_properties(${program} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "$<1:${dir_genex}/.libs>"
      SK_LIBS_DIR "${dir}/.libs")
  # A Windows launcher starts .libs/<target>.exe; a POSIX one the target as
  # it is named, which is the platform's own name.
  if(WIN32)
    set_target_properties(${program} PROPERTIES SUFFIX ".exe")
  endif()

  set(stamp_file "${CMAKE_CURRENT_BINARY_DIR}/sk/${name}-$<CONFIG>.cmake")
  set(options --target "$<TARGET_FILE_NAME:${program}>" ${args}
      --template "${template}" --script "${script_file}" -o "$<TARGET_FILE:${name}>")
  set(libraries "$<TARGET_GENEX_EVAL:${name},$<TARGET_PROPERTY:${name},SK_RUNTIME_LIBRARIES>>")
  set(q "]==] [==[")
  string(REPLACE ";" "${q}" options "${options}")
  string(REPLACE ";" "${q}" lib_dirs "${lib_dirs}")
  file(GENERATE OUTPUT "${stamp_file}" CONTENT
"# The run of sk-launcher that makes the launcher ${name} (sk_add_launcher).
set(tool [==[$<TARGET_FILE:StagekitLauncher::sk-launcher>]==])
set(options [==[${options}]==])
set(output [==[$<TARGET_FILE:${name}>]==])
set(libraries [==[$<JOIN:${libraries},${q}>]==])
set(lib_dirs [==[${lib_dirs}]==])
set(tree [==[${tree}]==])
")

  add_executable(${name} "${stub}")
  set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "$<1:${dir_genex}>"
      LINK_DEPENDS "${stamp_file};$<TARGET_FILE:StagekitLauncher::sk-launcher>;${template}"
      SK_PROGRAM "${program}"
      SK_LAUNCHER_FILE "${dir}/${name}${CMAKE_EXECUTABLE_SUFFIX}"
      SK_SCRIPT_FILE "${script_file}")
  add_dependencies(${name} ${program} ${tool_depends})
  add_custom_command(TARGET ${name} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" "-DSTAMP=${stamp_file}"
              -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/stamp_launcher.cmake"
      BYPRODUCTS "${script_file}"
      COMMENT "Stamping the launcher ${name}"
      VERBATIM)

  # A DLL platform's CMake knows the program's DLLs. Elsewhere the program's
  # links are walked when the whole project is read, since a library may be
  # declared, or linked to another, after this call.
  if(CMAKE_IMPORT_LIBRARY_SUFFIX AND NOT CMAKE_VERSION VERSION_LESS 3.21)
    set_property(TARGET ${name} PROPERTY SK_RUNTIME_LIBRARIES "$<TARGET_RUNTIME_DLLS:${program}>")
  else()
    set_property(GLOBAL APPEND PROPERTY SK_ADD_LAUNCHER_PENDING ${name})
    get_property(queued GLOBAL PROPERTY SK_ADD_LAUNCHER_QUEUED)
    if(NOT queued)
      set_property(GLOBAL PROPERTY SK_ADD_LAUNCHER_QUEUED ON)
      cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _sk_add_launcher_walk)
    endif()
  endif()
endfunction()

# <out>: each of dirs, relative to the directory launcher_dir when both lie
# in tree (not empty) and it is absolute, else as it is. stamp_launcher.cmake
# applies it to the directories found at build time.
function(_sk_relative_dirs out dirs tree launcher_dir)
  set(result "")
  foreach(dir IN LISTS dirs)
    if(tree AND IS_ABSOLUTE "${dir}")
      file(TO_CMAKE_PATH "${dir}" cmake_dir)
      cmake_path(IS_PREFIX tree "${cmake_dir}" NORMALIZE inside)
      if(inside)
        file(RELATIVE_PATH dir "${launcher_dir}" "${cmake_dir}")
        if(dir STREQUAL "")
          set(dir .)
        endif()
      endif()
    endif()
    list(APPEND result "${dir}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Sets SK_RUNTIME_LIBRARIES of every pending launcher: the files of the
# shared libraries that its program loads.
function(_sk_add_launcher_walk)
  get_property(launchers GLOBAL PROPERTY SK_ADD_LAUNCHER_PENDING)
  set_property(GLOBAL PROPERTY SK_ADD_LAUNCHER_PENDING "")
  set_property(GLOBAL PROPERTY SK_ADD_LAUNCHER_QUEUED OFF)
  foreach(launcher IN LISTS launchers)
    get_target_property(program ${launcher} SK_PROGRAM)
    _sk_runtime_libraries(files "${program}")
    set_property(TARGET ${launcher} PROPERTY SK_RUNTIME_LIBRARIES "${files}")
  endforeach()
endfunction()

# <out>: $<TARGET_FILE:> of each shared library that <program> loads, in
# link order: a shared library's own links load with it, a static one's are
# the program's. A condition in a link is not decided here: a library linked
# in one configuration only gives its directory to all of them.
function(_sk_runtime_libraries out program)
  set(files "")
  set(seen "${program}")
  get_target_property(items "${program}" LINK_LIBRARIES)
  _sk_link_names(queue "${items}")
  while(queue)
    list(POP_FRONT queue name)
    if(NOT TARGET "${name}")
      continue()
    endif()
    get_target_property(aliased "${name}" ALIASED_TARGET)
    if(aliased)
      set(name "${aliased}")
    endif()
    if(name IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${name}")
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
    if(type STREQUAL "SHARED_LIBRARY" AND known)
      list(APPEND files "$<TARGET_FILE:${name}>")
    endif()
    foreach(prop IN LISTS props)
      get_target_property(items "${name}" ${prop})
      if(items)
        _sk_link_names(more "${items}")
        list(APPEND queue ${more})
      endif()
    endforeach()
  endwhile()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# <out>: the names that may be targets in a list of links. A generator
# expression gives every name in it ($<LINK_ONLY:a>, $<$<CONFIG:Debug>:b>);
# the markers of links made from another directory (::@...) give none.
function(_sk_link_names out items)
  set(names "")
  foreach(item IN LISTS items)
    if(item MATCHES "^::@")
      continue()
    endif()
    if(item MATCHES "[$]<|>")
      string(REGEX REPLACE "[$]<[A-Za-z0-9_-]*:" ";" item "${item}")
      string(REGEX REPLACE ">:" ";" item "${item}")
      string(REGEX REPLACE "[$]<|>|," ";" item "${item}")
    endif()
    list(APPEND names ${item})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

cmake_policy(POP)
