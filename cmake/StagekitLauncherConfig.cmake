# The installed package StagekitLauncher: sk_add_launcher() for a project of
# its own, making its launchers with the installed sk-launcher from the
# installed templates, and the imported executable target
# StagekitLauncher::sk-launcher for the command. Every path is taken from
# where this file stands (<prefix>/lib/cmake/StagekitLauncher), so the
# prefix may move.
if(CMAKE_VERSION VERSION_LESS 3.21)
  set(StagekitLauncher_FOUND FALSE)
  set(StagekitLauncher_NOT_FOUND_MESSAGE "sk_add_launcher needs CMake 3.21 or later")
  return()
endif()
get_filename_component(_sk_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

# sk-launcher runs on the build host, also when the project cross-compiles;
# the template is the one of the platform the project builds for.
if(CMAKE_HOST_WIN32)
  set(StagekitLauncher_EXECUTABLE "${_sk_prefix}/bin/sk-launcher.exe")
else()
  set(StagekitLauncher_EXECUTABLE "${_sk_prefix}/bin/sk-launcher")
endif()
if(WIN32)
  set(StagekitLauncher_TEMPLATE "${_sk_prefix}/lib/stagekit/sk-launcher-template-windows.exe")
  set(_sk_tree windows)
else()
  set(StagekitLauncher_TEMPLATE "${_sk_prefix}/lib/stagekit/sk-launcher-template-native")
  set(_sk_tree native)
endif()

# Either tree may be installed alone: the one this project needs must be.
foreach(_sk_file IN ITEMS "${StagekitLauncher_EXECUTABLE}" "${StagekitLauncher_TEMPLATE}")
  if(NOT EXISTS "${_sk_file}")
    set(StagekitLauncher_FOUND FALSE)
    set(StagekitLauncher_NOT_FOUND_MESSAGE
        "${_sk_file} is not installed (install the ${_sk_tree} tree of the stagekit launcher into ${_sk_prefix})")
    unset(_sk_file)
    unset(_sk_prefix)
    unset(_sk_tree)
    return()
  endif()
endforeach()

# A directory scope sees the target of its own find_package call or of one
# above it.
if(NOT TARGET StagekitLauncher::sk-launcher)
  add_executable(StagekitLauncher::sk-launcher IMPORTED)
  set_target_properties(StagekitLauncher::sk-launcher PROPERTIES
      IMPORTED_LOCATION "${StagekitLauncher_EXECUTABLE}"
      # A host program: no cross emulator in front of it.
      CROSSCOMPILING_EMULATOR ""
      SK_TEMPLATE "${StagekitLauncher_TEMPLATE}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/SkAddLauncher.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/SkInstallDlls.cmake")
unset(_sk_file)
unset(_sk_prefix)
unset(_sk_tree)
