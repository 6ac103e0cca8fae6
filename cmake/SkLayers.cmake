# The layers that sk-launcher shares with the template, with the options
# they are compiled with: the main build includes this file, and so does the
# build host's sk-launcher of a cross tree, a project of its own
# (stamp/CMakeLists.txt), so that each layer is defined once.
# Normalised: a path with ".." in it would never match the prefix maps below.
get_filename_component(SK_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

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
# The fuzz tree's code runs under the same ones and under libFuzzer's
# coverage: its targets link the layers as they are.
add_library(sk_sanitize INTERFACE)
if(SK_SANITIZE)
  target_compile_options(sk_sanitize INTERFACE -fsanitize=address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer -O1)
  target_link_options(sk_sanitize INTERFACE -fsanitize=address,undefined)
elseif(SK_FUZZ)
  target_compile_options(sk_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  target_link_options(sk_sanitize INTERFACE -fsanitize=address,undefined)
endif()
# Everything an image is built with.
add_library(sk_flags INTERFACE)
target_link_libraries(sk_flags INTERFACE sk_image_compile sk_image_link sk_sanitize)

# The platform layer's OS part for the system this build is for. The build
# host's sk-launcher links it too: support/ writes its diagnostics and reads
# the path rules through it (sk_os_vdiag, sk_dos_paths), and on the build
# host those are the host's own, as they are for the tree's own sk-launcher.
if(WIN32)
  set(SK_PLATFORM_SOURCE platform/platform_win32.cpp platform/gui_win32.cpp)
else()
  set(SK_PLATFORM_SOURCE platform/platform_posix.cpp)
endif()
list(TRANSFORM SK_PLATFORM_SOURCE PREPEND "${SK_SOURCE_DIR}/")

# The layers, each one target that links only the layers below it:
#   platform <- support <- locate <- diagnose <- launcher (the template)
# with walk/ beneath diagnose/, on support, and stamp/ (sk-launcher) on
# top of platform, support, record and walk/. A layer's include directory
# holds a link to its own folder alone, and the ones below come with their
# targets, so an include of a layer above it is a build error.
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

# The walk of a program's DLLs, in a folder of its own: the PE reader, the
# loader's rules with the one list of the system's DLLs, and the walk over
# them. Pure code, built on every host for its tests; the launcher's
# diagnosis and sk-launcher's install walk both link it, and it sees
# neither of them.
add_library(sk_pe_read STATIC "${SK_SOURCE_DIR}/walk/pe_read.cpp")
sk_layer(sk_pe_read walk)
target_link_libraries(sk_pe_read PUBLIC sk_support)
add_library(sk_loader_rules STATIC "${SK_SOURCE_DIR}/walk/loader_rules.cpp"
    "${SK_SOURCE_DIR}/walk/system_dlls.cpp" "${SK_SOURCE_DIR}/walk/dll_names.cpp")
sk_layer(sk_loader_rules walk)
target_link_libraries(sk_loader_rules PUBLIC sk_support)
add_library(sk_dll_walk STATIC "${SK_SOURCE_DIR}/walk/dll_walk.cpp")
sk_layer(sk_dll_walk walk)
target_link_libraries(sk_dll_walk PUBLIC sk_pe_read sk_loader_rules)

# The record's format, its reading and its writing: headers alone, which
# the launcher and sk-launcher share.
add_library(sk_record INTERFACE)
set(sk_record_dir "${CMAKE_BINARY_DIR}/layers/record")
file(MAKE_DIRECTORY "${sk_record_dir}")
file(CREATE_LINK "${SK_SOURCE_DIR}/record" "${sk_record_dir}/record" SYMBOLIC)
target_include_directories(sk_record INTERFACE "${sk_record_dir}")
target_link_libraries(sk_record INTERFACE sk_support)

