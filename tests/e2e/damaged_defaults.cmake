# A damaged defaults file at start, for real: the vexmora binary on a private
# Xvfb and D-Bus session, without a window manager and under openbox, in
# English and in Chinese.
vex_test(e2e_damaged_defaults_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/damaged_defaults_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
