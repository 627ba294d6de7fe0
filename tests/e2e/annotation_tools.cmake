# Annotation tools for real: texts typed and badges deleted in the vexmora
# binary, played through XTest on a private Xvfb.
pkg_check_modules(VEX_E2E_TOOLS_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_annotation_tools_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/annotation_tools_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus vex_toolbar_actions PkgConfig::VEX_E2E_TOOLS_XCB
  ENV display
  TIMEOUT 120
)
target_compile_definitions(e2e_annotation_tools_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_annotation_tools_test vexmora)
# The same under openbox.
add_test(NAME e2e_annotation_tools_openbox_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:e2e_annotation_tools_test>)
set_tests_properties(e2e_annotation_tools_openbox_test PROPERTIES TIMEOUT 120 LABELS "display"
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;VEX_E2E_WINDOW_MANAGER=openbox;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
