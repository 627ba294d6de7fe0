# A window picked by its highlight during a capture, annotated, and a later
# click outside it, on the real vexmora binary.
vex_test(e2e_window_pick_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_pick_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
