# The first launch's settings window opens in front of the windows already on
# the desk, with the keyboard: in Chinese at scale 1 and 2 and in English,
# without a window manager and under openbox.
vex_test(e2e_settings_window_in_front_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_window_in_front_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_settings_window_in_front_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
