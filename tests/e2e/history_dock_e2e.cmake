# The history dock and the clipboard history, for real: the vexmora binary on
# a private Xvfb and D-Bus session, without a window manager and under openbox.
vex_test(e2e_history_dock_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_dock_e2e_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/clipboard_owner.cpp
  LIBS vex_e2e_harness vex_pins_manifest
  ENV display
  TIMEOUT 400
)
