# The on-screen window list as the capture reads it: window types and layers.
vex_library(vex_platform_window_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_list.cpp
  LIBS Qt6::Core
)
