vex_test(toolbar_capture_dispatch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_toolbar_test.cpp
  LIBS vex_toolbar_capture Qt6::Widgets
  ENV display
  TIMEOUT 90
)
