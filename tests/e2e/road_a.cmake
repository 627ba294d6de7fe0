# Road A for real: the vexmora binary as a separate process on a private Xvfb
# and D-Bus session, driven by XTest, its clipboard read by another X client.
pkg_check_modules(VEX_E2E_ROAD_A_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_road_a_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/road_a_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_ROAD_A_XCB
  ENV display
  TIMEOUT 90
)
target_compile_definitions(e2e_road_a_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_road_a_test vexmora)
