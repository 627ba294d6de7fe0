vex_test(capture_overlay_whiteboard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_whiteboard_test.cpp
  LIBS vex_capture_overlay
  ENV offscreen
)
