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
  # Optimised across the layers' files at the link (-flto), the image is
  # about 2.5 KiB smaller: the layers' small routines fold into their few
  # callers, and the image stays within its 40 KiB.
  target_compile_options(sk_image_compile INTERFACE -Os -flto -fno-asynchronous-unwind-tables
      -ffunction-sections -fdata-sections)
  # No time stamp in the header: the same sources give the same image.
  target_link_options(sk_image_link INTERFACE -flto -Os -static-libgcc -static-libstdc++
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
  set(SK_PLATFORM_SOURCE platform/platform_win32.cpp platform/gui_win32.cpp)
  set(SK_ENTRY_SOURCE launcher/entry_win32.cpp)
  # Why a program could not start: the import tables read, the DLLs searched.
  set(SK_DIAGNOSE_SOURCE diagnose/diagnose.cpp diagnose/diagnose_win32.cpp)
else()
  set(SK_PLATFORM_SOURCE platform/platform_posix.cpp)
  set(SK_ENTRY_SOURCE launcher/entry_posix.cpp)
  set(SK_DIAGNOSE_SOURCE diagnose/diagnose_none.cpp)
endif()
list(TRANSFORM SK_PLATFORM_SOURCE PREPEND "${SK_SOURCE_DIR}/")
list(TRANSFORM SK_ENTRY_SOURCE PREPEND "${SK_SOURCE_DIR}/")
list(TRANSFORM SK_DIAGNOSE_SOURCE PREPEND "${SK_SOURCE_DIR}/")

# The layers, each one target that links only the layers below it:
#   platform <- support <- locate <- diagnose <- launcher (the template)
# and stamp/ on top. A layer's include directory holds a link to its own
# folder alone, and the ones below come with their targets, so an include of
# a layer above it is a build error.
function(sk_layer target folder)
  set(dir "${CMAKE_BINARY_DIR}/layers/${folder}")
  file(MAKE_DIRECTORY "${dir}")
  file(CREATE_LINK "${SK_SOURCE_DIR}/${folder}" "${dir}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${dir}")
  target_link_libraries(${target} PRIVATE sk_image_compile PUBLIC sk_sanitize)
  set_target_properties(${target} PROPERTIES SK_IMAGE ON)
endfunction()

# The platform layer's pure logic: WTF-8 and the Windows command line. Only
# the Windows launchers run it, but it is built on every host, so that the
# tests, their start-up drivers and the bench drivers use this one copy.
add_library(sk_platform_pure STATIC
    "${SK_SOURCE_DIR}/platform/wtf8.cpp"
    "${SK_SOURCE_DIR}/platform/spawn_args.cpp")
sk_layer(sk_platform_pure platform)

add_library(sk_platform STATIC ${SK_PLATFORM_SOURCE})
sk_layer(sk_platform platform)
target_link_libraries(sk_platform PUBLIC sk_platform_pure)

add_library(sk_support STATIC
    "${SK_SOURCE_DIR}/support/support.cpp"
    "${SK_SOURCE_DIR}/support/path.cpp")
sk_layer(sk_support support)
target_link_libraries(sk_support PUBLIC sk_platform)

add_library(sk_locate STATIC "${SK_SOURCE_DIR}/locate/locate.cpp")
sk_layer(sk_locate locate)
target_link_libraries(sk_locate PUBLIC sk_support)

# The diagnosis: the PE reader, the loader's rules and the walk of a
# program's DLLs, pure and built on every host for their tests (sk-launcher
# walks with them on the build host too), and the diagnosis itself, which
# only the Windows launchers run (natively the dynamic loader names what it
# misses).
add_library(sk_pe_read STATIC "${SK_SOURCE_DIR}/diagnose/pe_read.cpp")
sk_layer(sk_pe_read diagnose)
target_link_libraries(sk_pe_read PUBLIC sk_support)
add_library(sk_loader_rules STATIC "${SK_SOURCE_DIR}/diagnose/loader_rules.cpp"
    "${SK_SOURCE_DIR}/diagnose/system_dlls.cpp")
sk_layer(sk_loader_rules diagnose)
target_link_libraries(sk_loader_rules PUBLIC sk_support)
add_library(sk_dll_walk STATIC "${SK_SOURCE_DIR}/diagnose/dll_walk.cpp")
sk_layer(sk_dll_walk diagnose)
target_link_libraries(sk_dll_walk PUBLIC sk_pe_read sk_loader_rules)
add_library(sk_diagnose STATIC ${SK_DIAGNOSE_SOURCE})
sk_layer(sk_diagnose diagnose)
target_link_libraries(sk_diagnose PUBLIC sk_dll_walk sk_locate)

# The record's format, its reading and its writing: headers alone, which
# the launcher and sk-launcher share.
add_library(sk_record INTERFACE)
set(sk_record_dir "${CMAKE_BINARY_DIR}/layers/record")
file(MAKE_DIRECTORY "${sk_record_dir}")
file(CREATE_LINK "${SK_SOURCE_DIR}/record" "${sk_record_dir}/record" SYMBOLIC)
target_include_directories(sk_record INTERFACE "${sk_record_dir}")
target_link_libraries(sk_record INTERFACE sk_support)

# The template: the whole launcher, no program's data. Every launcher is a
# copy of it with one record put in by sk-launcher.
add_executable(sk_launcher_template
    "${SK_SOURCE_DIR}/launcher/main.cpp"
    "${SK_SOURCE_DIR}/launcher/record.cpp"
    "${SK_SOURCE_DIR}/launcher/run_under.cpp"
    "${SK_SOURCE_DIR}/launcher/script_writer.cpp"
    ${SK_ENTRY_SOURCE})
if(SK_SANITIZE)
  target_sources(sk_launcher_template PRIVATE "${CMAKE_CURRENT_LIST_DIR}/sanitize_defaults.cpp")
endif()
target_link_libraries(sk_launcher_template PRIVATE sk_diagnose sk_record sk_flags)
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
      # A build's screen shows the tree's own steps; the nested configure
      # and build go to their logs, shown when they fail.
      LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON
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
    SK_TOOL_DEPENDS "${sk_tool_depends};sk_launcher_template")
# This tree's programs link the compiler's runtime statically, and its
# tests hold each launcher's PATH to the byte: no toolchain directories.
set(SK_TOOLCHAIN_DLL_DIRS "")
include("${CMAKE_CURRENT_LIST_DIR}/SkAddLauncher.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/SkInstallDlls.cmake")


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
    "${CMAKE_CURRENT_LIST_DIR}/SkInstallDlls.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/SkLinkClosure.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/SkToolchainDlls.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake"
    DESTINATION lib/cmake/StagekitLauncher)
install(PROGRAMS
    "${CMAKE_CURRENT_LIST_DIR}/wine-run"
    "${CMAKE_CURRENT_LIST_DIR}/wine-prefix"
    DESTINATION lib/cmake/StagekitLauncher)
