if(NOT TARGET PkgConfig::VEX_OWN_XCB)
  pkg_check_modules(VEX_OWN_XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
endif()
pkg_check_modules(VEX_PIN_WINDOW_XCB REQUIRED IMPORTED_TARGET xcb-shape)
vex_library(vex_platform_pin_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/pin_window_x11.cpp
  LIBS vex_platform_window_state_x11 vex_platform_toolkit_x11 Qt6::Gui PkgConfig::VEX_OWN_XCB PkgConfig::VEX_PIN_WINDOW_XCB
)
