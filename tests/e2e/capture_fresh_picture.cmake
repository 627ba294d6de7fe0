# Each capture shows the screen of its own moment, never an earlier capture's.
vex_test(e2e_capture_fresh_picture_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_fresh_picture_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
