# The end-to-end harness (tests/e2e/vexmora_e2e.h) and the tests on it: the
# vexmora binary as a separate process on a private Xvfb and D-Bus session,
# without a window manager and under openbox, driven by XTest.
pkg_check_modules(VEX_E2E_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-randr)
# Built once for every test on it: the installed-package test picks the
# program it starts through the fixture's constructor. The X clients it shares
# with other tests come as their compiled objects; its own sources build as
# the tests do (their flags and precompiled header).
add_library(vex_e2e_harness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/vexmora_e2e.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_monitors.cpp
)
vex_shared_test_objects(_vex_harness_test_client ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp)
vex_shared_test_objects(_vex_harness_key_driver ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp)
target_include_directories(vex_e2e_harness PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vex_e2e_harness PRIVATE ${_vex_harness_test_client} ${_vex_harness_key_driver})
target_link_libraries(vex_e2e_harness PUBLIC Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_XCB vex_toolbar_layout
                      vex_platform_defaults GTest::gtest)
target_compile_options(vex_e2e_harness PRIVATE ${VEX_TEST_COMPILE_OPTIONS})
set_property(GLOBAL APPEND PROPERTY VEX_TEST_TARGETS vex_e2e_harness)
# The monitor list includes little of what the header holds: loading it costs
# more than it saves there.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/x11_monitors.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
target_compile_definitions(vex_e2e_harness PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
# The harness starts the resident: a test program that links it links after
# the resident is built, and compiles meanwhile.
set_property(TARGET vex_e2e_harness APPEND PROPERTY INTERFACE_LINK_DEPENDS "$<TARGET_FILE:vexmora>")

vex_test(e2e_road_a_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/road_a_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)

vex_test(e2e_tray_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)

vex_test(e2e_usage_guide_placement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usage_guide_placement_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
set_property(TEST e2e_usage_guide_placement_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*OnADesk*")
# The guide beside the toolbar's pickers on a desk of a 1920x1080 monitor with
# a 3840x2160 one at its right, a selection low on each.
vex_test_more_cases(e2e_desk_usage_guide_placement_test e2e_usage_guide_placement_test TIMEOUT 600
  ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 5760x2160x24"
  FILTER "*OnADesk*")

vex_test(e2e_capture_window_placement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_window_placement_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
set_property(TEST e2e_capture_window_placement_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*OnADesk*")
# The same windows on a desk of a 1920x1080 monitor with a 3840x2160 one at its
# right: the toolbar's, the capture panels' (and a GIF recording's toolbar)
# and the whiteboard's cases, each an entry of its own.
vex_test_more_cases(e2e_desk_capture_placement_test e2e_capture_window_placement_test TIMEOUT 900
  ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 5760x2160x24"
  FILTER "*OnADesk.TheToolbar*")
vex_test_more_cases(e2e_desk_gif_panel_placement_test e2e_capture_window_placement_test TIMEOUT 900
  ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 5760x2160x24"
  FILTER "*OnADesk.TheCapturePanels*")
vex_test_more_cases(e2e_desk_whiteboard_placement_test e2e_capture_window_placement_test TIMEOUT 600
  ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 5760x2160x24"
  FILTER "*OnADesk.TheGuideKeepsClearOfTheWhiteboard*")
