pkg_check_modules(VEX_GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)

# The file manager and the applications that open a file.
vex_library(vex_platform_file_manager
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_manager.cpp
  LIBS PkgConfig::VEX_GIO Qt6::DBus Qt6::Gui
)
