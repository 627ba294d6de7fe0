vex_test(capture_trigger_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trigger_dialogs_test.cpp
  LIBS vex_capture_trigger_dialogs
  ENV offscreen
  TIMEOUT 60
)
