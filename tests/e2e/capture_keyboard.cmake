# Keys typed the moment a capture shows reach it, on a busy machine too.
vex_test(e2e_capture_keyboard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_keyboard_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 240
)
