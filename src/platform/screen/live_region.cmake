pkg_check_modules(VEX_LIVE_REGION_XCB REQUIRED IMPORTED_TARGET xcb xcb-shape)

# The live region of a capture window: the bands around the hole (plain logic)
# and the X11 shapes that leave it out.
vex_library(vex_platform_live_region_geometry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_region.cpp
)
vex_library(vex_platform_live_region
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/live_region_x11.cpp
  LIBS vex_platform_live_region_geometry Qt6::Gui PkgConfig::VEX_LIVE_REGION_XCB
)
# None of our windows over a region a live capture records.
vex_library(vex_platform_recorded_region
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorded_region.cpp
  LIBS vex_platform_live_region_geometry vex_platform_window_stacking vex_platform_backend Qt6::Widgets
)
