# The live region of a capture window: the bands around the hole (plain logic;
# the shapes that leave it out are the display backend's).
vex_library(vex_platform_live_region_geometry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_region.cpp
)
# None of our windows over a region a live capture records.
vex_library(vex_platform_recorded_region
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorded_region.cpp
  LIBS vex_platform_live_region_geometry vex_platform_window_stacking vex_platform_backend Qt6::Widgets
)
