vex_test(platform_machine_load_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_load_test.cpp
  LIBS vex_platform_machine_load
)
