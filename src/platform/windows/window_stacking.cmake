# The order of our windows shown during a capture: the plain order by level,
# and the service that applies it through the display backend after every
# show and raise; the role a window is given when it is made.
vex_library(vex_platform_window_stacking_order
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_stacking_order.cpp
)
# The window-manager states our managed windows keep across hides.
vex_library(vex_platform_window_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_state.cpp
  LIBS vex_platform_backend Qt6::Widgets
)
vex_library(vex_platform_window_stacking
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_stacking.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_role.cpp
  LIBS vex_platform_window_stacking_order vex_platform_window_state vex_platform_backend Qt6::Widgets
)
