if(NOT TARGET PkgConfig::VEX_OWN_XCB)
  pkg_check_modules(VEX_OWN_XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
endif()
vex_library(vex_platform_own_xcb
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/own_xcb_connection.cpp
  LIBS PkgConfig::VEX_OWN_XCB
)
