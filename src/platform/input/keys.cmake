if(NOT TARGET PkgConfig::VEX_XKB)
  pkg_check_modules(VEX_XKB REQUIRED IMPORTED_TARGET GLOBAL xkbcommon xkbcommon-x11 xcb xcb-xkb)
endif()

vex_library(vex_platform_keys
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/key_mapping.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_event_time.cpp
    ${CMAKE_CURRENT_LIST_DIR}/us_keyboard_layout.cpp
  LIBS Qt6::Gui PkgConfig::VEX_XKB
)
