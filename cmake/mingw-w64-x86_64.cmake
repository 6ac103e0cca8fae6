# Cross toolchain: 64-bit Windows console programs from Debian's mingw-w64,
# run under wine for tests, in a wine prefix that belongs to the build tree.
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
# A tree may share another tree's prefix (-DSK_WINEPREFIX=...): each one
# holds some 700 MB.
if(NOT SK_WINEPREFIX)
  set(SK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${SK_WINEPREFIX}")

# Wine making a new prefix on its first start fails now and then when
# several programs start at once, as ctest -j starts tests: a prefix that is
# not there yet is made now, once. Only a missing one: wine-prefix removes a
# directory it does not recognize, and the given one may be the user's own.
# A try_compile project reads this file too, in a scratch tree of its own.
get_property(_sk_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _sk_in_try_compile AND NOT EXISTS "${SK_WINEPREFIX}")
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
