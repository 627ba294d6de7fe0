vex_test(platform_early_pointer_routing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/early_pointer_routing_test.cpp
  LIBS vex_platform_early_pointer_routing
)
