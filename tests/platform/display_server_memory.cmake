vex_test(platform_display_server_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_server_memory_test.cpp
  LIBS vex_platform_backend
  ENV display
  TIMEOUT 60
)
