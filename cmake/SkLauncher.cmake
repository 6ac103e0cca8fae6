# The shared launcher core and sk_add_launcher(), which declares one launcher.
set(SK_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/..")
set(SK_FILL_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/fill_launcher.cmake")
set(SK_SCRIPT_TEMPLATE "${SK_SOURCE_DIR}/script/wrapper.sh.in" CACHE FILEPATH
    "Template of the companion script that every launcher carries")

# Compile and link options of everything that goes into a launcher image.
add_library(sk_flags INTERFACE)
target_compile_options(sk_flags INTERFACE -Wall -Wextra -fno-exceptions -fno-rtti)
# Keep the assertion facility on in every configuration, and keep build paths
# out of the images.
target_compile_options(sk_flags INTERFACE -UNDEBUG
    "-fmacro-prefix-map=${SK_SOURCE_DIR}/=")
if(WIN32)
  # msvcrt's own printf family, not mingw's replacement: smaller, and the
  # runtime the launcher is specified against.
  target_compile_definitions(sk_flags INTERFACE __USE_MINGW_ANSI_STDIO=0)
  # ...but libstdc++'s <stdlib.h> wrapper includes its os_defines.h, which
  # sets that macro back to 1, and every fprintf then links mingw's printf
  # with its floating-point formatting: about 24 KiB of a 44 KiB image. The
  # launcher's code includes C headers only, so a target whose SK_IMAGE
  # property is set is compiled without libstdc++'s include directories;
  # test code, which needs them, leaves the property unset.
  target_compile_options(sk_flags INTERFACE
      $<$<BOOL:$<TARGET_PROPERTY:SK_IMAGE>>:-nostdinc++>)
  target_compile_options(sk_flags INTERFACE -Os -fno-asynchronous-unwind-tables
      -ffunction-sections -fdata-sections)
  target_link_options(sk_flags INTERFACE -static-libgcc -static-libstdc++
      -Wl,--gc-sections -s)
else()
  target_compile_options(sk_flags INTERFACE -O2)
  # The launcher's copies are short. Inline, they leave libc's copy routines,
  # which the floor spawner never needs, out of the process: the kernel maps
  # library pages 64 KiB at a time around each page touched.
  # (Not under the sanitizers, which check the copies that go through libc.)
  if(NOT SK_SANITIZE)
    target_compile_options(sk_flags INTERFACE
        $<$<BOOL:$<TARGET_PROPERTY:SK_IMAGE>>:-minline-all-stringops>)
  endif()
endif()
if(SK_SANITIZE)
  target_compile_options(sk_flags INTERFACE -fsanitize=address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer -O1)
  target_link_options(sk_flags INTERFACE -fsanitize=address,undefined)
endif()

if(WIN32)
  set(SK_PLATFORM_SOURCE platform/platform_win32.cpp platform/wtf8.cpp)
  set(SK_ENTRY_SOURCE platform/entry_win32.cpp)
else()
  set(SK_PLATFORM_SOURCE platform/platform_posix.cpp)
  set(SK_ENTRY_SOURCE platform/entry_posix.cpp)
endif()
list(TRANSFORM SK_PLATFORM_SOURCE PREPEND "${SK_SOURCE_DIR}/")
list(TRANSFORM SK_ENTRY_SOURCE PREPEND "${SK_SOURCE_DIR}/")

add_library(sk_core STATIC
    "${SK_SOURCE_DIR}/support/support.cpp"
    "${SK_SOURCE_DIR}/locate/locate.cpp"
    "${SK_SOURCE_DIR}/launcher/quote.cpp"
    "${SK_SOURCE_DIR}/launcher/script_writer.cpp"
    ${SK_PLATFORM_SOURCE})
target_link_libraries(sk_core PUBLIC sk_flags)
set_target_properties(sk_core PROPERTIES SK_IMAGE ON)
target_include_directories(sk_core PUBLIC "${SK_SOURCE_DIR}")

add_library(sk_main OBJECT "${SK_SOURCE_DIR}/launcher/main.cpp" ${SK_ENTRY_SOURCE})
target_link_libraries(sk_main PRIVATE sk_flags)
set_target_properties(sk_main PROPERTIES SK_IMAGE ON)
if(SK_SANITIZE)
  target_sources(sk_main PRIVATE "${CMAKE_CURRENT_LIST_DIR}/sanitize_defaults.cpp")
endif()

# The directory lists in the form the launcher hands to the environment:
# on Windows "Z:" + backslashes (wine's Z: is the POSIX root), each entry
# followed by ";"; natively the POSIX path followed by ":".
function(_sk_native_list out)
  set(value "")
  foreach(dir IN LISTS ARGN)
    if(WIN32)
      string(REPLACE "/" "\\" dir "${dir}")
      string(APPEND value "Z:${dir};")
    else()
      string(APPEND value "${dir}:")
    endif()
  endforeach()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# sk_add_launcher(<name>
#     TARGET_PROGRAM <file name with .exe>
#     [EXE_PATH_VAR <var>] [EXE_PATH_DIRS <absolute POSIX dir>...]
#     [LIB_PATH_VAR <var>] [LIB_PATH_DIRS <absolute POSIX dir>...]
#     [DEPLIBS <absolute path of a library description file>...]
#     [OUTPUT_DIRECTORY <dir>])
# Declares the launcher executable <name>: the shared core plus a generated
# source holding its launch_config and its filled companion script, which is
# also written beside the generated source as <name>.sh.
function(sk_add_launcher name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
      "TARGET_PROGRAM;EXE_PATH_VAR;LIB_PATH_VAR;OUTPUT_DIRECTORY"
      "EXE_PATH_DIRS;LIB_PATH_DIRS;DEPLIBS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sk_add_launcher(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_TARGET_PROGRAM)
    message(FATAL_ERROR "sk_add_launcher(${name}): TARGET_PROGRAM is required")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY "${SK_LAUNCHER_DIR}")
  endif()
  foreach(dir IN LISTS arg_EXE_PATH_DIRS arg_LIB_PATH_DIRS)
    if(NOT dir MATCHES "^/")
      message(FATAL_ERROR "sk_add_launcher(${name}): '${dir}' is not an absolute POSIX path")
    endif()
  endforeach()
  if(arg_EXE_PATH_DIRS AND NOT arg_EXE_PATH_VAR)
    message(FATAL_ERROR "sk_add_launcher(${name}): EXE_PATH_DIRS needs EXE_PATH_VAR")
  endif()
  if(arg_LIB_PATH_DIRS AND NOT arg_LIB_PATH_VAR)
    message(FATAL_ERROR "sk_add_launcher(${name}): LIB_PATH_DIRS needs LIB_PATH_VAR")
  endif()

  get_filename_component(program_file "${arg_TARGET_PROGRAM}" NAME)
  string(REGEX REPLACE "\\.exe$" "" program "${program_file}")

  # The script names its dependencies relative to the launcher's directory.
  set(deplibs "")
  foreach(dep IN LISTS arg_DEPLIBS)
    file(RELATIVE_PATH rel "${arg_OUTPUT_DIRECTORY}" "${dep}")
    string(APPEND deplibs " ${rel}")
  endforeach()

  _sk_native_list(exe_value ${arg_EXE_PATH_DIRS})
  _sk_native_list(lib_value ${arg_LIB_PATH_DIRS})

  set(gen_dir "${CMAKE_CURRENT_BINARY_DIR}/sk/${name}")
  set(params "${gen_dir}/params.cmake")
  set(config_source "${gen_dir}/${name}_config.cpp")
  set(script_file "${gen_dir}/${name}.sh")
  # Written only when it changes, so a reconfigure rebuilds nothing needlessly.
  set(content "")
  foreach(var program program_file deplibs exe_value lib_value)
    string(APPEND content "set(SK_${var} [==[${${var}}]==])\n")
  endforeach()
  string(APPEND content "set(SK_target_program [==[${arg_TARGET_PROGRAM}]==])\n")
  string(APPEND content "set(SK_exe_path_var [==[${arg_EXE_PATH_VAR}]==])\n")
  string(APPEND content "set(SK_lib_path_var [==[${arg_LIB_PATH_VAR}]==])\n")
  string(APPEND content "set(SK_exe_dirs [==[${arg_EXE_PATH_DIRS}]==])\n")
  string(APPEND content "set(SK_lib_dirs [==[${arg_LIB_PATH_DIRS}]==])\n")
  file(CONFIGURE OUTPUT "${params}" CONTENT "${content}" @ONLY)

  add_custom_command(
      OUTPUT "${config_source}" "${script_file}"
      COMMAND "${CMAKE_COMMAND}" -DPARAMS=${params} -DTEMPLATE=${SK_SCRIPT_TEMPLATE}
              -DCONFIG_SOURCE=${config_source} -DSCRIPT_FILE=${script_file}
              -P "${SK_FILL_SCRIPT}"
      DEPENDS "${params}" "${SK_SCRIPT_TEMPLATE}" "${SK_FILL_SCRIPT}"
      COMMENT "Filling the launcher data of ${name}"
      VERBATIM)

  add_executable(${name} "${config_source}" $<TARGET_OBJECTS:sk_main>)
  target_link_libraries(${name} PRIVATE sk_core)
  if(WIN32)
    # The wide entry point: the arguments as UTF-16, not the ANSI code page.
    target_link_options(${name} PRIVATE -municode)
  endif()
  set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "${arg_OUTPUT_DIRECTORY}"
      SK_IMAGE ON
      SK_SCRIPT_FILE "${script_file}")
endfunction()
