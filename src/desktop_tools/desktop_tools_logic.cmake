# The desktop tools' plain logic: units and lengths, the ruler, the caliper,
# the angle measure and the whiteboard models (no Qt).
vex_library(vex_desktop_tools_logic
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ruler_units.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scale_ruler_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/caliper_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/angle_measure_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/whiteboard_model.cpp
)
