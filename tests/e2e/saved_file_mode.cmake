# The mode of files saved through the save dialog, for real: the vexmora
# binary driven by XTest on a private Xvfb, without a window manager and under
# openbox.
vex_test(e2e_saved_file_mode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/saved_file_mode_test.cpp
  LIBS vex_e2e_harness vex_giflib
  ENV display
  TIMEOUT 600
)
