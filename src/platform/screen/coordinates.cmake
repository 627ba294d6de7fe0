vex_library(vex_platform_coordinates
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/coordinate_spaces.cpp
  LIBS Qt6::Gui
)
