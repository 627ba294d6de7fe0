if(NOT TARGET PkgConfig::VEX_LIBPLIST)
  pkg_check_modules(VEX_LIBPLIST REQUIRED IMPORTED_TARGET GLOBAL libplist-2.0)
endif()

vex_library(vex_platform_plist
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/property_list.cpp
  LIBS Qt6::Core PkgConfig::VEX_LIBPLIST
)

vex_library(vex_platform_defaults
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_defaults.cpp
  LIBS vex_platform_plist vex_platform_base
)
