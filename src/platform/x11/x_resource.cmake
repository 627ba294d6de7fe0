# The X server's account of a process's pixmaps (X-Resource extension).
if(NOT TARGET PkgConfig::VEX_XCB_RES)
  pkg_check_modules(VEX_XCB_RES REQUIRED IMPORTED_TARGET GLOBAL xcb xcb-res)
endif()
vex_library(vex_platform_x_resource
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x_resource_usage.cpp
  LIBS PkgConfig::VEX_XCB_RES
)
