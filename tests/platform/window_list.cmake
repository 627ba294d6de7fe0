vex_test(platform_window_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_list_test.cpp
  LIBS vex_platform_window_list_x11 PkgConfig::VEX_OWN_XCB
  ENV display
  TIMEOUT 60
)
