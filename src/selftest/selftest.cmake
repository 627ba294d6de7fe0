# The self-test mode: the diagnostics' names, line formats and verdicts
# (plain), and the runner that drives the real windows, menus and tools.
vex_library(vex_selftest_logic
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/self_test_catalog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_lines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_verdicts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_user_guide.cpp
  LIBS vex_app_command_reference
)

vex_library(vex_selftest
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/self_test_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_desktop_tools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_desktop_tools_runtime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_tray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_pins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_files.cpp
  LIBS
    vex_selftest_logic
    vex_app_help
    vex_app_shell
    vex_app_platform
    vex_capture_overlay
    vex_capture_grab
    vex_capture_hdr
    vex_desktop_tools
    vex_pins_window
    vex_platform_base
    Qt6::Widgets
)
