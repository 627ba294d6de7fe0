# A launch without the toolkit's OpenGL, for real: the vexmora binary on a
# private Xvfb and D-Bus session, without a window manager and under openbox.
vex_test(e2e_launch_opengl_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch_opengl_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
