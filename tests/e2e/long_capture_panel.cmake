# The capture panel after a scrolling capture, for real: the vexmora binary
# driven by XTest on a private Xvfb, without a window manager and under openbox.
vex_test(e2e_long_capture_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/long_capture_panel_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
  LIBS vex_e2e_harness vex_giflib
  ENV display
  TIMEOUT 600
)
