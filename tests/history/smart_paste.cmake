vex_test(history_smart_paste_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smart_paste_test.cpp
  LIBS vex_history_smart_paste
  ENV offscreen
)
