# The timed capture and the GIF recording for real: the vexmora binary driven
# by XTest on a private Xvfb, without a window manager and under openbox; the
# GIF on the clipboard decoded with giflib.
vex_test(e2e_live_captures_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_captures_test.cpp
  LIBS vex_e2e_harness vex_giflib
  ENV display
  TIMEOUT 600
)
