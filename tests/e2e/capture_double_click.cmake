# A double-click inside a fresh selection copies it and ends the capture.
vex_test(e2e_capture_double_click_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_double_click_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 240
)
