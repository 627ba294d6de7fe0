vex_test(platform_x_resource_usage_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x_resource_usage_test.cpp
  LIBS vex_platform_x_resource
  ENV display
  TIMEOUT 60
)
