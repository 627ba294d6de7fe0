vex_test(capture_annotation_bridge_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/annotation_bridge_test.cpp
  LIBS vex_capture_annotation_bridge
  ENV offscreen
)
vex_test(capture_annotation_bridge_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/annotation_bridge_keys_test.cpp
  LIBS vex_capture_annotation_bridge vex_capture_overlay_hover_hud Qt6::Test
  ENV offscreen
)
vex_test(capture_annotation_bridge_items_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/annotation_bridge_items_test.cpp
  LIBS vex_capture_annotation_bridge
  ENV offscreen
)
vex_test(capture_annotation_bridge_toolbar_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/annotation_bridge_toolbar_test.cpp
  LIBS vex_capture_annotation_bridge vex_toolbar_capture
  ENV offscreen
)
vex_test(capture_edit_state_resets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_state_resets_test.cpp
  LIBS vex_capture_annotation_bridge vex_toolbar_capture
  ENV offscreen
)
