# GUI launchers, beside console ones of the same programs as the control,
# started by a GUI parent that has no console: a GUI program of the tests'
# own, and a console probe that imports the demo DLL.
set(gui_bin "${CMAKE_CURRENT_BINARY_DIR}/gui")

add_executable(sk_gui_program gui_program_win32.c)
target_link_options(sk_gui_program PRIVATE -mwindows -municode -static)
set_target_properties(sk_gui_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${gui_bin}/.libs")

add_executable(sk_gui_probe "${PROJECT_SOURCE_DIR}/demo/probe.c")
target_compile_definitions(sk_gui_probe PRIVATE PROBE_NAME="sk_gui_probe" PROBE_USES_LIB)
target_link_libraries(sk_gui_probe PRIVATE probe)
target_link_options(sk_gui_probe PRIVATE -static-libgcc)
set_target_properties(sk_gui_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${gui_bin}/.libs")

add_executable(sk_gui_driver gui_driver_win32.cpp)
target_link_options(sk_gui_driver PRIVATE -mwindows -municode -static)

# <launcher> <subsystem> <target>: the launchers, stamped as sk_add_launcher
# stamps them.
set(gui_launchers
    gui_program windows sk_gui_program.exe
    console_program console sk_gui_program.exe
    gui_probe windows sk_gui_probe.exe
    console_probe console sk_gui_probe.exe
    gui_missing windows sk_gui_missing.exe)
get_target_property(gui_template StagekitLauncher::sk-launcher SK_TEMPLATE)
get_target_property(gui_tool_depends StagekitLauncher::sk-launcher SK_TOOL_DEPENDS)
set(gui_files "")
while(gui_launchers)
  list(POP_FRONT gui_launchers name subsystem target)
  set(file "${gui_bin}/${name}.exe")
  add_custom_command(OUTPUT "${file}"
      COMMAND StagekitLauncher::sk-launcher --target ${target} --subsystem ${subsystem}
              --lib-path-var PATH --lib-path-dir "${SK_LIB_DIR}" --template "${gui_template}"
              -o "${file}"
      DEPENDS ${gui_tool_depends} "${gui_template}"
      VERBATIM)
  list(APPEND gui_files "${file}")
endwhile()
add_custom_target(sk_gui_launchers DEPENDS ${gui_files})

add_executable(launch_gui_tests gui_test_win32.cpp wide_support.cpp)
target_link_libraries(launch_gui_tests PRIVATE sk_launch_support GTest::gtest_main)
target_link_options(launch_gui_tests PRIVATE -static)
target_compile_definitions(launch_gui_tests PRIVATE
    "SK_TEST_GUI_DRIVER=\"$<TARGET_FILE:sk_gui_driver>\"" "SK_TEST_GUI_BIN=\"${gui_bin}\"")
add_dependencies(launch_gui_tests sk_gui_launchers sk_gui_program sk_gui_probe sk_gui_driver)
# No terminal anywhere above the GUI parent (no_tty.sh).
set_target_properties(launch_gui_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "/bin/sh;${CMAKE_CURRENT_SOURCE_DIR}/no_tty.sh;${CMAKE_CROSSCOMPILING_EMULATOR}")
gtest_discover_tests(launch_gui_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS launch TIMEOUT ${SK_TIMEOUT_launch} FIXTURES_REQUIRED sk_delivered_tree)

# Where no one sees the desktop (wine's null display driver, as in CI), the
# fatal line's box does not keep the launcher waiting. A copy of the
# prefix, about 700 MB, is made for it.
add_test(NAME launch.gui_fatal_box_null_display
    COMMAND /bin/sh "${CMAKE_CURRENT_SOURCE_DIR}/gui_null_display.sh"
            "${PROJECT_SOURCE_DIR}/cmake/wine-run" "${SK_WINEPREFIX}" "$<TARGET_FILE:sk_gui_driver>"
            "${gui_bin}/gui_probe.exe" "${CMAKE_CURRENT_BINARY_DIR}/scratch/gui_null_display")
set_tests_properties(launch.gui_fatal_box_null_display PROPERTIES LABELS launch TIMEOUT 120)
