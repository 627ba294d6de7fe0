# Device frames around a capture: geometry, drawing and the framed output image.
vex_library(vex_capture_device_shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/device_shell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_shell_drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_shell_preview.cpp
  LIBS Qt6::Gui
)
