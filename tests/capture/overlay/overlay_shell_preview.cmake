# The device frame's live preview layer of a capture view.
vex_test(capture_overlay_shell_preview_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_shell_preview_test.cpp
  LIBS vex_capture_overlay
  ENV offscreen
  TIMEOUT 60
)
