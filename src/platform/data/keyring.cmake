if(NOT TARGET PkgConfig::VEX_LIBSECRET)
  pkg_check_modules(VEX_LIBSECRET REQUIRED IMPORTED_TARGET GLOBAL libsecret-1)
endif()
vex_library(vex_platform_keyring
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyring.cpp
  LIBS PkgConfig::VEX_LIBSECRET
)
