# The single-instance guard: the lock, the wake and its reply over the session bus.
vex_library(vex_app_single_instance
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.h
  LIBS vex_platform_instance vex_platform_base Qt6::Core
)
