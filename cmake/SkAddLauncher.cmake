# sk_add_launcher(): one launcher made by sk-launcher from a template. The
# same function serves this project's own trees (cmake/SkLauncher.cmake) and,
# installed, the projects that find the package StagekitLauncher
# (StagekitLauncherConfig.cmake). Each side sets, before it includes this
# file or before the function is called:
#   SK_ADD_LAUNCHER_TOOL         the sk-launcher to run (on the build host)
#   SK_ADD_LAUNCHER_TEMPLATE     the template the launchers are copies of
#   SK_ADD_LAUNCHER_DEPENDS      what the making depends on (targets, files)
#   SK_ADD_LAUNCHER_DEFAULT_DIR  the default OUTPUT_DIRECTORY (optional)

# sk_add_launcher(<name>
#     TARGET_PROGRAM <file name with .exe>
#     [EXE_PATH_VAR <var>] [EXE_PATH_DIRS <absolute POSIX dir>...]
#     [LIB_PATH_VAR <var>] [LIB_PATH_DIRS <absolute POSIX dir>...]
#     [DEPLIBS <absolute path of a library description file>...]
#     [WINDOWS_FORM wine|msys|given]
#     [OUTPUT_DIRECTORY <dir>])
# Declares the target <name>, which makes the launcher <name> (with the
# tree's executable suffix) in OUTPUT_DIRECTORY (default: the side's own,
# else CMAKE_RUNTIME_OUTPUT_DIRECTORY, else the current binary directory):
# one sk-launcher run on the template, which also writes the filled
# companion script. The target's properties SK_LAUNCHER_FILE and
# SK_SCRIPT_FILE name the two files. Every value goes to sk-launcher as it
# is written here.
function(sk_add_launcher name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
      "TARGET_PROGRAM;EXE_PATH_VAR;LIB_PATH_VAR;OUTPUT_DIRECTORY;WINDOWS_FORM"
      "EXE_PATH_DIRS;LIB_PATH_DIRS;DEPLIBS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sk_add_launcher(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_TARGET_PROGRAM)
    message(FATAL_ERROR "sk_add_launcher(${name}): TARGET_PROGRAM is required")
  endif()
  # The variables are set where the package was found, and seen below it only.
  if(NOT SK_ADD_LAUNCHER_TOOL OR NOT SK_ADD_LAUNCHER_TEMPLATE)
    message(FATAL_ERROR "sk_add_launcher(${name}): no sk-launcher here; "
        "call find_package(StagekitLauncher) in this directory or one above it")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    if(SK_ADD_LAUNCHER_DEFAULT_DIR)
      set(arg_OUTPUT_DIRECTORY "${SK_ADD_LAUNCHER_DEFAULT_DIR}")
    elseif(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
      set(arg_OUTPUT_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    else()
      set(arg_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
  endif()

  set(launcher "${arg_OUTPUT_DIRECTORY}/${name}${CMAKE_EXECUTABLE_SUFFIX}")
  set(script_file "${CMAKE_CURRENT_BINARY_DIR}/sk/${name}.sh")
  set(args --target "${arg_TARGET_PROGRAM}")
  if(DEFINED arg_EXE_PATH_VAR)
    list(APPEND args --exe-path-var "${arg_EXE_PATH_VAR}")
  endif()
  foreach(dir IN LISTS arg_EXE_PATH_DIRS)
    list(APPEND args --exe-path-dir "${dir}")
  endforeach()
  if(DEFINED arg_LIB_PATH_VAR)
    list(APPEND args --lib-path-var "${arg_LIB_PATH_VAR}")
  endif()
  foreach(dir IN LISTS arg_LIB_PATH_DIRS)
    list(APPEND args --lib-path-dir "${dir}")
  endforeach()
  foreach(dep IN LISTS arg_DEPLIBS)
    list(APPEND args --deplib "${dep}")
  endforeach()
  if(arg_WINDOWS_FORM)
    list(APPEND args --windows-form "${arg_WINDOWS_FORM}")
  endif()

  file(MAKE_DIRECTORY "${arg_OUTPUT_DIRECTORY}" "${CMAKE_CURRENT_BINARY_DIR}/sk")
  add_custom_command(
      OUTPUT "${launcher}" "${script_file}"
      COMMAND "${SK_ADD_LAUNCHER_TOOL}" ${args}
              --template "${SK_ADD_LAUNCHER_TEMPLATE}"
              --script "${script_file}" -o "${launcher}"
      DEPENDS ${SK_ADD_LAUNCHER_DEPENDS}
      COMMENT "Stamping the launcher ${name}"
      VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${launcher}" "${script_file}")
  set_target_properties(${name} PROPERTIES
      SK_LAUNCHER_FILE "${launcher}"
      SK_SCRIPT_FILE "${script_file}")
endfunction()
