vex_test(platform_window_stacking_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_stacking_test.cpp
  LIBS vex_platform_window_stacking
  ENV display
  TIMEOUT 120
)
