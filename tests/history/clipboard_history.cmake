vex_test(history_clipboard_recording_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_recording_test.cpp
  LIBS vex_history_clipboard
  ENV offscreen
)
vex_test(history_clipboard_recorder_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_history_recorder_test.cpp
  LIBS vex_history_clipboard vex_history vex_platform_defaults
  ENV display
  TIMEOUT 180
)
