# Where the pointer's events go while a capture gets ready (plain logic of the early pointer).
vex_library(vex_platform_early_pointer_routing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/early_pointer_routing.cpp
          ${CMAKE_CURRENT_LIST_DIR}/early_pointer_routing.h
          ${CMAKE_CURRENT_LIST_DIR}/early_pointer.h
)
