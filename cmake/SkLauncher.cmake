# The launcher template, sk-launcher, and sk_add_launcher(), which makes one
# launcher with them.
# Normalised: a path with ".." in it would never match the prefix maps below.
get_filename_component(SK_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include(ExternalProject)

# Compile options of everything that goes into a launcher image. They stay
# on the images: the tests that link the core build with their own.
add_library(sk_image_compile INTERFACE)
target_compile_options(sk_image_compile INTERFACE -Wall -Wextra -fno-exceptions -fno-rtti)
# Keep the assertion facility on in every configuration, and keep build paths
# out of the images, so that two trees of one commit build the same bytes.
target_compile_options(sk_image_compile INTERFACE -UNDEBUG
    "-ffile-prefix-map=${SK_SOURCE_DIR}/=" "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
# Link options of the images alone.
add_library(sk_image_link INTERFACE)
if(WIN32)
  # msvcrt's own printf family, not mingw's replacement: smaller, and the
  # runtime the launcher is specified against.
  target_compile_definitions(sk_image_compile INTERFACE __USE_MINGW_ANSI_STDIO=0)
  # ...but libstdc++'s <stdlib.h> wrapper includes its os_defines.h, which
  # sets that macro back to 1, and every fprintf then links mingw's printf
  # with its floating-point formatting: about 24 KiB of a 44 KiB image. The
  # launcher's code includes C headers only, so a target whose SK_IMAGE
  # property is set is compiled without libstdc++'s include directories;
  # test code, which needs them, leaves the property unset.
  target_compile_options(sk_image_compile INTERFACE
      $<$<BOOL:$<TARGET_PROPERTY:SK_IMAGE>>:-nostdinc++>)
  target_compile_options(sk_image_compile INTERFACE -Os -fno-asynchronous-unwind-tables
      -ffunction-sections -fdata-sections)
  # No time stamp in the header: the same sources give the same image.
  target_link_options(sk_image_link INTERFACE -static-libgcc -static-libstdc++
      -Wl,--gc-sections -s -Wl,--no-insert-timestamp)
else()
  target_compile_options(sk_image_compile INTERFACE -O2)
  # The launcher's copies are short. Inline, they leave libc's copy routines,
  # which the floor spawner never needs, out of the process: the kernel maps
  # library pages 64 KiB at a time around each page touched.
  # (Not under the sanitizers, which check the copies that go through libc.)
  if(NOT SK_SANITIZE)
    target_compile_options(sk_image_compile INTERFACE
        $<$<BOOL:$<TARGET_PROPERTY:SK_IMAGE>>:-minline-all-stringops>)
  endif()
endif()
# The sanitizers reach every program that links the core, tests included.
add_library(sk_sanitize INTERFACE)
if(SK_SANITIZE)
  target_compile_options(sk_sanitize INTERFACE -fsanitize=address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer -O1)
  target_link_options(sk_sanitize INTERFACE -fsanitize=address,undefined)
endif()
# Everything an image is built with.
add_library(sk_flags INTERFACE)
target_link_libraries(sk_flags INTERFACE sk_image_compile sk_image_link sk_sanitize)

if(WIN32)
  set(SK_PLATFORM_SOURCE platform/platform_win32.cpp)
  set(SK_ENTRY_SOURCE platform/entry_win32.cpp)
  # Why a program could not start: the import tables read, the DLLs searched.
  set(SK_DIAGNOSE_SOURCE launcher/diagnose.cpp launcher/pe_read.cpp)
else()
  set(SK_PLATFORM_SOURCE platform/platform_posix.cpp)
  set(SK_ENTRY_SOURCE platform/entry_posix.cpp)
  set(SK_DIAGNOSE_SOURCE launcher/diagnose_none.cpp)
endif()
list(TRANSFORM SK_PLATFORM_SOURCE PREPEND "${SK_SOURCE_DIR}/")
list(TRANSFORM SK_ENTRY_SOURCE PREPEND "${SK_SOURCE_DIR}/")
list(TRANSFORM SK_DIAGNOSE_SOURCE PREPEND "${SK_SOURCE_DIR}/")

# The platform layer's pure logic: WTF-8 and the Windows command line. Only
# the Windows launchers run it, but it is built on every host, so that the
# tests, their start-up drivers and the bench drivers use this one copy.
add_library(sk_platform_pure STATIC
    "${SK_SOURCE_DIR}/platform/wtf8.cpp"
    "${SK_SOURCE_DIR}/platform/spawn_args.cpp")
target_link_libraries(sk_platform_pure PRIVATE sk_image_compile PUBLIC sk_sanitize)
set_target_properties(sk_platform_pure PROPERTIES SK_IMAGE ON)
target_include_directories(sk_platform_pure PUBLIC "${SK_SOURCE_DIR}")

add_library(sk_core STATIC
    "${SK_SOURCE_DIR}/support/support.cpp"
    "${SK_SOURCE_DIR}/support/path.cpp"
    "${SK_SOURCE_DIR}/locate/locate.cpp"
    "${SK_SOURCE_DIR}/launcher/script_writer.cpp"
    ${SK_PLATFORM_SOURCE})
target_link_libraries(sk_core PRIVATE sk_image_compile PUBLIC sk_sanitize sk_platform_pure)
set_target_properties(sk_core PROPERTIES SK_IMAGE ON)
target_include_directories(sk_core PUBLIC "${SK_SOURCE_DIR}")

# The template: the whole launcher, no program's data. Every launcher is a
# copy of it with one record put in by sk-launcher.
add_executable(sk_launcher_template
    "${SK_SOURCE_DIR}/launcher/main.cpp"
    "${SK_SOURCE_DIR}/launcher/record.cpp"
    ${SK_DIAGNOSE_SOURCE}
    ${SK_ENTRY_SOURCE})
if(SK_SANITIZE)
  target_sources(sk_launcher_template PRIVATE "${CMAKE_CURRENT_LIST_DIR}/sanitize_defaults.cpp")
endif()
target_link_libraries(sk_launcher_template PRIVATE sk_core sk_flags)
target_compile_definitions(sk_launcher_template PRIVATE "SK_VERSION=\"${PROJECT_VERSION}\"")
# The marker text is read by no code: named here, the link keeps it.
target_link_options(sk_launcher_template PRIVATE -Wl,--undefined=sk_exe_marker)
if(WIN32)
  # The wide entry point: the arguments as UTF-16, not the ANSI code page.
  target_link_options(sk_launcher_template PRIVATE -municode)
endif()
set_target_properties(sk_launcher_template PROPERTIES
    OUTPUT_NAME "sk-launcher-template-${SK_TREE}"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib/stagekit"
    SK_IMAGE ON)

# sk-launcher for this tree's own platform (stamp/); in a cross tree also
# one for the build host, which is the one that makes this tree's launchers.
# sk_add_launcher finds the one it runs, and the template, through the
# target StagekitLauncher::sk-launcher, as in a project of its own.
add_subdirectory("${SK_SOURCE_DIR}/stamp" "${CMAKE_BINARY_DIR}/stamp")
if(CMAKE_CROSSCOMPILING)
  set(SK_HOST_STAMP "${CMAKE_BINARY_DIR}/host/bin/sk-launcher")
  ExternalProject_Add(sk_launcher_host
      SOURCE_DIR "${SK_SOURCE_DIR}/stamp"
      BINARY_DIR "${CMAKE_BINARY_DIR}/host"
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release "-DSK_VERSION=${PROJECT_VERSION}"
                 "-DSK_STAMP_OUTPUT_DIR=${CMAKE_BINARY_DIR}/host/bin"
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS "${SK_HOST_STAMP}")
  add_executable(StagekitLauncher::sk-launcher IMPORTED GLOBAL)
  set_target_properties(StagekitLauncher::sk-launcher PROPERTIES
      IMPORTED_LOCATION "${SK_HOST_STAMP}"
      CROSSCOMPILING_EMULATOR "")
  set(sk_tool StagekitLauncher::sk-launcher)
  set(sk_tool_depends sk_launcher_host)
else()
  add_executable(StagekitLauncher::sk-launcher ALIAS sk-launcher)
  set(sk_tool sk-launcher)
  set(sk_tool_depends sk-launcher)
  get_target_property(sk_tool_dir sk-launcher RUNTIME_OUTPUT_DIRECTORY)
  set_target_properties(sk-launcher PROPERTIES
      SK_EXECUTABLE "${sk_tool_dir}/sk-launcher${CMAKE_EXECUTABLE_SUFFIX}")
endif()
set_target_properties(${sk_tool} PROPERTIES
    SK_TEMPLATE "$<TARGET_FILE:sk_launcher_template>"
    SK_TOOL_DEPENDS "${sk_tool_depends};sk_launcher_template"
    SK_DEFAULT_OUTPUT_DIRECTORY "${SK_LAUNCHER_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/SkAddLauncher.cmake")


# Installed (cmake --install of either tree, or of both into one prefix):
# sk-launcher for the build host (stamp/ installs this tree's own; a cross
# tree adds the host's one, so that a prefix of the Windows tree alone makes
# launchers on the host too), the template where the installed sk-launcher
# looks first, and the package StagekitLauncher for other projects, with the
# mingw-w64 toolchain file and the wine runner that it names. The package
# files are the same from both trees.
install(PROGRAMS $<TARGET_FILE:sk_launcher_template> DESTINATION lib/stagekit)
if(CMAKE_CROSSCOMPILING)
  install(PROGRAMS "${SK_HOST_STAMP}" DESTINATION bin)
endif()
include(CMakePackageConfigHelpers)
# The package holds no code of the project's: any consumer may use it,
# whatever its pointer size.
write_basic_package_version_file(
    "${CMAKE_BINARY_DIR}/package/StagekitLauncherConfigVersion.cmake"
    VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
    "${CMAKE_CURRENT_LIST_DIR}/StagekitLauncherConfig.cmake"
    "${CMAKE_BINARY_DIR}/package/StagekitLauncherConfigVersion.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/SkAddLauncher.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake"
    DESTINATION lib/cmake/StagekitLauncher)
install(PROGRAMS
    "${CMAKE_CURRENT_LIST_DIR}/wine-run"
    "${CMAKE_CURRENT_LIST_DIR}/wine-prefix"
    DESTINATION lib/cmake/StagekitLauncher)
