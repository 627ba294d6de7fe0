# Switching the desktop's accessibility bus on (the settings window's button).
vex_library(vex_platform_a11y_switch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_switch.cpp
  LIBS Qt6::DBus
)
