if(NOT TARGET PkgConfig::VEX_LIBPLIST)
  pkg_check_modules(VEX_LIBPLIST REQUIRED IMPORTED_TARGET GLOBAL libplist-2.0)
endif()

vex_library(vex_platform_plist
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/property_list.cpp
  LIBS Qt6::Core PkgConfig::VEX_LIBPLIST
)

vex_library(vex_platform_base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/user_folders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_queue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_queue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/global_queues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/process_memory.cpp
  LIBS Qt6::Core Threads::Threads
)

vex_library(vex_platform_defaults
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_defaults.cpp
  LIBS vex_platform_plist vex_platform_base
)

vex_library(vex_platform_coordinates
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/coordinate_spaces.cpp
  LIBS Qt6::Gui
)

if(NOT TARGET PkgConfig::VEX_XKB)
  pkg_check_modules(VEX_XKB REQUIRED IMPORTED_TARGET GLOBAL xkbcommon xkbcommon-x11 xcb xcb-xkb)
endif()

vex_library(vex_platform_keys
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/key_mapping.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_character.cpp
  LIBS Qt6::Gui PkgConfig::VEX_XKB
)

vex_library(vex_platform_a11y_status
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_status.cpp
  LIBS Qt6::DBus
)
