# Keys as the program names them, their times, and the US layout that stands
# in where the server's layout cannot be read: plain xkbcommon, no server.
if(NOT TARGET PkgConfig::VEX_XKBCOMMON)
  pkg_check_modules(VEX_XKBCOMMON REQUIRED IMPORTED_TARGET GLOBAL xkbcommon)
endif()

vex_library(vex_platform_keys
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/key_mapping.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_event_time.cpp
    ${CMAKE_CURRENT_LIST_DIR}/us_keyboard_layout.cpp
  LIBS Qt6::Gui PkgConfig::VEX_XKBCOMMON
)
