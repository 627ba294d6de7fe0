vex_test(history_pasteboard_readers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pasteboard_readers_test.cpp
  LIBS vex_history_pasteboard Qt6::Widgets
  ENV display
)
