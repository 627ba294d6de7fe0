# The end-to-end harness (tests/e2e/vexmora_e2e.h) and the tests on it: the
# vexmora binary as a separate process on a private Xvfb and D-Bus session,
# without a window manager and under openbox, driven by XTest.
pkg_check_modules(VEX_E2E_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-randr)
add_library(vex_e2e_harness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/vexmora_e2e.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_monitors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
)
target_include_directories(vex_e2e_harness PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vex_e2e_harness PUBLIC Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_XCB vex_toolbar_layout
                      vex_platform_defaults GTest::gtest)
target_compile_definitions(vex_e2e_harness PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(vex_e2e_harness vexmora)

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

vex_test(e2e_capture_window_placement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_window_placement_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
