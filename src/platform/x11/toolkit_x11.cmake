pkg_check_modules(VEX_TOOLKIT_X11_XCB REQUIRED IMPORTED_TARGET xcb)

# Requests on the toolkit's own X connection that several window services share.
vex_library(vex_platform_toolkit_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit_x11.cpp
  LIBS Qt6::Gui PkgConfig::VEX_TOOLKIT_X11_XCB
)
