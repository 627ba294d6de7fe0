vex_test(capture_overlay_cursor_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_cursor_test.cpp
  LIBS vex_capture_overlay_hover_hud
  ENV offscreen
)
