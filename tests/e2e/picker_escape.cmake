# Esc in an open picker of the capture's toolbar, for real: the vexmora binary
# driven by XTest on a private Xvfb, without a window manager and under openbox.
vex_test(e2e_picker_escape_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picker_escape_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 480
)
