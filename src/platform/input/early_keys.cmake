pkg_check_modules(VEX_EARLY_KEYS_XCB REQUIRED IMPORTED_TARGET xcb)

# Keys typed while a capture gets ready, kept for it.
vex_library(vex_platform_early_keys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/early_keys_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/early_keys.h
  LIBS Qt6::Gui PkgConfig::VEX_EARLY_KEYS_XCB
)
