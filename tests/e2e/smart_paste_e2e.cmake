# Smart paste, for real: the vexmora binary on a private Xvfb and D-Bus
# session, without a window manager and under openbox, with a stand-in file
# manager of the test's own.
pkg_check_modules(VEX_E2E_PASTE_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
add_executable(e2e_fake_file_manager ${CMAKE_CURRENT_LIST_DIR}/fake_file_manager.cpp)
target_link_libraries(e2e_fake_file_manager PRIVATE PkgConfig::VEX_E2E_PASTE_XCB)
vex_test(e2e_smart_paste_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smart_paste_e2e_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_PASTE_XCB
  ENV display
  TIMEOUT 300
)
target_compile_definitions(e2e_smart_paste_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>"
                           FAKE_FILE_MANAGER="$<TARGET_FILE:e2e_fake_file_manager>")
add_dependencies(e2e_smart_paste_test vexmora e2e_fake_file_manager)
