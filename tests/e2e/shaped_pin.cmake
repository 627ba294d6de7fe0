# A polygon pin shaped to its outline, without a window manager and under openbox.
vex_test(e2e_shaped_pin_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shaped_pin_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
