# Cross toolchain: 64-bit Windows console programs from Debian's mingw-w64,
# run under wine for tests, in the user's wine prefix (see SK_WINEPREFIX below).
# The package StagekitLauncher installs it beside the wine runner it names,
# for other projects to use as it is.
# The posix thread model: GoogleTest needs std::mutex; the launchers use no
# threads, so their imports stay KERNEL32.dll and msvcrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_OBJDUMP x86_64-w64-mingw32-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# pkg-config reads the sysroot's descriptions, never the build host's.
if(NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(ENV{PKG_CONFIG_LIBDIR}
      "/usr/x86_64-w64-mingw32/lib/pkgconfig:/usr/x86_64-w64-mingw32/share/pkgconfig")
endif()
# -DSK_LAUNCH_ALL=ON: every program of the project behind a launcher of its
# own (the README, "Every program of a project at once").
if(SK_LAUNCH_ALL AND NOT "${CMAKE_CURRENT_LIST_DIR}/StagekitLaunchAll.cmake" IN_LIST
   CMAKE_PROJECT_TOP_LEVEL_INCLUDES)
  list(APPEND CMAKE_PROJECT_TOP_LEVEL_INCLUDES "${CMAKE_CURRENT_LIST_DIR}/StagekitLaunchAll.cmake")
endif()
# The wine prefix that the tree's Windows programs run in (-DSK_WINEPREFIX=DIR
# gives a tree one of its own): by default one for every tree of the user,
# some 700 MB, made once, in the user's cache directory; with neither
# XDG_CACHE_HOME nor HOME, the tree's own. A tree of the project that
# this file comes from, configured with the file of its own source, keeps
# a prefix of its own, which its tests stop and copy.
if(NOT SK_WINEPREFIX)
  if(CMAKE_CURRENT_LIST_FILE STREQUAL "${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake")
    set(SK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  elseif("$ENV{XDG_CACHE_HOME}" MATCHES "^/")
    set(SK_WINEPREFIX "$ENV{XDG_CACHE_HOME}/stagekit/wineprefix")
  elseif("$ENV{HOME}" MATCHES "^/")
    set(SK_WINEPREFIX "$ENV{HOME}/.cache/stagekit/wineprefix")
  else()
    set(SK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  endif()
endif()
# A try_compile project reads this file too, in a scratch tree of its own:
# a program it runs runs in the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SK_WINEPREFIX)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${SK_WINEPREFIX}")

# Wine making a new prefix on its first start fails now and then when
# several programs start at once, as ctest -j starts tests: a prefix that is
# missing, or whose boot was cut short, is made now, once (wine-prefix waits
# for another tree's configure that makes it). A prefix made by wine itself
# is left to wine-run, which uses it as it is.
get_property(_sk_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _sk_in_try_compile AND (NOT EXISTS "${SK_WINEPREFIX}" OR
   (EXISTS "${SK_WINEPREFIX}/.stagekit-boot.log" AND NOT EXISTS "${SK_WINEPREFIX}/.stagekit-prefix-made")))
  find_program(SK_WINE wine)
  if(SK_WINE)
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/wine-prefix" "${SK_WINEPREFIX}"
        RESULT_VARIABLE _sk_rc)
    if(NOT _sk_rc EQUAL 0)
      message(WARNING "No wine prefix in ${SK_WINEPREFIX}: this tree's Windows programs "
          "will not run under wine until it is made by\n"
          "  \"${CMAKE_CURRENT_LIST_DIR}/wine-prefix\" \"${SK_WINEPREFIX}\"")
    endif()
    unset(_sk_rc)
  endif()
endif()
unset(_sk_in_try_compile)
