vex_library(vex_app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_placeholder.cpp
  LIBS vex_platform_numbers Qt6::Widgets
)
