# Restored pins' windows on the display: made after the start's hot keys or
# when a pin shows first, every pin kept by a quit before that (Xvfb).
vex_test(pins_restore_windows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_restore_windows_test.cpp
  LIBS vex_pins_window vex_annotation_state vex_platform_plist Qt6::Widgets
  ENV display
)
