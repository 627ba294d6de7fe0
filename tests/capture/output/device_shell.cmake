vex_test(capture_device_shell_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_shell_test.cpp
  LIBS vex_capture_device_shell
  ENV offscreen
)
