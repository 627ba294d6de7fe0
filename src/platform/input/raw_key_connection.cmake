pkg_check_modules(VEX_RAW_KEYS_XCB REQUIRED IMPORTED_TARGET xcb xcb-xinput)
vex_library(vex_platform_raw_keys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/raw_key_connection_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../x11/raw_key_connection_x11.h
  LIBS PkgConfig::VEX_RAW_KEYS_XCB
)
