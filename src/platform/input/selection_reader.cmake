# The clipboard read on a connection of its own (the clipboard history's worker).
if(NOT TARGET PkgConfig::VEX_OWN_XCB)
  pkg_check_modules(VEX_OWN_XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
endif()
vex_library(vex_platform_selection_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/selection_reader_x11.cpp
  LIBS Qt6::Core PkgConfig::VEX_OWN_XCB
)
