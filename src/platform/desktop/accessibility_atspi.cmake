pkg_check_modules(VEX_ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0)

# Other applications' interface elements through AT-SPI 2.
vex_library(vex_platform_atspi
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_atspi.cpp
  LIBS PkgConfig::VEX_ATSPI vex_platform_a11y_status
)
