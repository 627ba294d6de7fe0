vex_test(history_current_selection_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/current_selection_reader_test.cpp
  LIBS vex_history_selection Qt6::Core
)
