vex_test(capture_long_editing_viewport_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/long_editing_viewport_test.cpp
  LIBS vex_capture_overlay_state
)

vex_test(capture_overlay_present_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_present_test.cpp
  LIBS vex_capture_annotation_bridge vex_capture_overlay
  ENV offscreen
  TIMEOUT 60
)
