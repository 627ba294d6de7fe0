vex_test(capture_overlay_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_window_keys_test.cpp
  LIBS vex_capture_annotation_bridge vex_capture_overlay vex_toolbar_actions
  ENV offscreen
  TIMEOUT 60
)
