# The launcher template, sk-launcher, and sk_add_launcher(), which makes one
# launcher with them.
include(ExternalProject)

# The compile options, the layer rule and the layers that sk-launcher
# shares with the template, which the build host's sk-launcher includes too.
include("${CMAKE_CURRENT_LIST_DIR}/SkLayers.cmake")

if(WIN32)
  set(SK_ENTRY_SOURCE launcher/entry_win32.cpp)
  # Why a program could not start: the import tables read, the DLLs searched.
  set(SK_DIAGNOSE_SOURCE diagnose/diagnose.cpp diagnose/diagnose_win32.cpp)
else()
  set(SK_ENTRY_SOURCE launcher/entry_posix.cpp)
  set(SK_DIAGNOSE_SOURCE diagnose/diagnose_none.cpp)
endif()
list(TRANSFORM SK_ENTRY_SOURCE PREPEND "${SK_SOURCE_DIR}/")
list(TRANSFORM SK_DIAGNOSE_SOURCE PREPEND "${SK_SOURCE_DIR}/")

add_library(sk_locate STATIC "${SK_SOURCE_DIR}/locate/locate.cpp")
sk_layer(sk_locate locate)
target_link_libraries(sk_locate PUBLIC sk_support)

# The diagnosis itself, which only the Windows launchers run (natively the
# dynamic loader names what it misses), over the pure walk.
add_library(sk_diagnose STATIC ${SK_DIAGNOSE_SOURCE})
sk_layer(sk_diagnose diagnose)
target_link_libraries(sk_diagnose PUBLIC sk_dll_walk sk_locate)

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
elseif(SK_FUZZ)
  # The fuzz tree's layers are instrumented. Its template, which no test
  # runs, takes the sanitizers' runtime shared, as gcc's sanitizer tree
  # does: clang's static one holds megabytes of zeros, more than a launcher
  # may.
  target_link_options(sk_launcher_template PRIVATE -shared-libsan)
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
    "${CMAKE_CURRENT_LIST_DIR}/StagekitLaunchAll.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/StagekitLaunchAllTests.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/wine-env.sh"
    DESTINATION lib/cmake/StagekitLauncher)
install(PROGRAMS
    "${CMAKE_CURRENT_LIST_DIR}/wine-run"
    "${CMAKE_CURRENT_LIST_DIR}/sk-run"
    "${CMAKE_CURRENT_LIST_DIR}/wine-prefix"
    DESTINATION lib/cmake/StagekitLauncher)
