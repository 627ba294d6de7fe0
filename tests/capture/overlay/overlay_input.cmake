vex_test(capture_overlay_wheel_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_wheel_rules_test.cpp
  LIBS vex_capture_overlay_state
)

vex_test(capture_overlay_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_input_test.cpp
  LIBS vex_capture_annotation_bridge vex_capture_overlay
  ENV offscreen
  TIMEOUT 60
)
