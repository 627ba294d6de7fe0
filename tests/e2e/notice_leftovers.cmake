# A timed capture's "copied" notice, the scale ruler over it and Esc leave
# nothing of ours on the screen, for real: the vexmora binary at scale 2,
# without a window manager and under openbox.
vex_test(e2e_notice_leftovers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/notice_leftovers_test.cpp
  LIBS vex_e2e_harness vex_giflib
  ENV display
  TIMEOUT 400
)
