vex_test(main_desktop_tools_wiring_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tools_wiring_test.cpp
  LIBS vex_main
  ENV display
  TIMEOUT 60
)
