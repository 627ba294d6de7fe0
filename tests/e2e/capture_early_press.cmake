# A drag begun the moment a capture starts, before its window shows, selects.
vex_test(e2e_capture_early_press_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_early_press_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
