vex_library(vex_platform_instance
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lock_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instance_bus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instance_bus_endpoint.h
  LIBS Qt6::Core Qt6::DBus
)
