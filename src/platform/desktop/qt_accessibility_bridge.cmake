# Qt's accessibility bridge, switched from the status read off the main thread.
vex_library(vex_platform_qt_a11y_bridge
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_accessibility_bridge.cpp
  LIBS Qt6::Gui Qt6::DBus vex_platform_a11y_status
)
