# cmake -DWORK=<scratch> -DTREE=<this build tree> -DTREE_KIND=native|windows
#       -P install.cmake
#
# cmake --install of the tree into a staging prefix, which is then moved to
# <scratch>/prefix (nothing may depend on where it was installed); the
# prefix must hold exactly the expected files.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
file(REMOVE_RECURSE "${WORK}/staging" "${prefix}" "${WORK}/default_template")
run("cmake --install" 10 COMMAND "${CMAKE_COMMAND}" --install "${TREE}" --prefix "${WORK}/staging")
file(RENAME "${WORK}/staging" "${prefix}")
set(expected
    bin/sk-launcher
    lib/cmake/StagekitLauncher/SkAddLauncher.cmake
    lib/cmake/StagekitLauncher/SkInstallDlls.cmake
    lib/cmake/StagekitLauncher/SkLinkClosure.cmake
    lib/cmake/StagekitLauncher/SkToolchainDlls.cmake
    lib/cmake/StagekitLauncher/StagekitLaunchAll.cmake
    lib/cmake/StagekitLauncher/StagekitLaunchAllTests.cmake
    lib/cmake/StagekitLauncher/StagekitLauncherConfig.cmake
    lib/cmake/StagekitLauncher/StagekitLauncherConfigVersion.cmake
    lib/cmake/StagekitLauncher/mingw-w64-x86_64.cmake
    lib/cmake/StagekitLauncher/sk-run
    lib/cmake/StagekitLauncher/wine-env.sh
    lib/cmake/StagekitLauncher/wine-prefix
    lib/cmake/StagekitLauncher/wine-run
    share/doc/stagekit-launcher/LICENSE
    share/man/man1/sk-launcher.1)
if(TREE_KIND STREQUAL "windows")
  list(APPEND expected bin/sk-launcher.exe lib/stagekit/sk-launcher-template-windows.exe)
else()
  list(APPEND expected lib/stagekit/sk-launcher-template-native)
endif()
list(SORT expected)
list_files(got "${prefix}")
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "the installed prefix holds\n  ${got}\nexpected\n  ${expected}")
endif()
# The installed command finds the installed template by itself.
if(TREE_KIND STREQUAL "windows")
  set(platform --platform windows)
endif()
file(MAKE_DIRECTORY "${WORK}/default_template")
run("the installed sk-launcher" 10 COMMAND "${prefix}/bin/sk-launcher" --target x.exe ${platform}
    -o "${WORK}/default_template/x")
