# The capture panel's titles as the screen shows them: the vexmora binary
# driven by XTest on a private Xvfb, without a window manager and under
# openbox, in each UI language.
vex_test(e2e_capture_panel_texts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_panel_texts_test.cpp
  LIBS vex_e2e_harness vex_giflib
  ENV display
  TIMEOUT 300
)
