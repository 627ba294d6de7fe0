vex_test(main_history_commands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_commands_test.cpp
  LIBS vex_main
  ENV offscreen
  TIMEOUT 60
)
