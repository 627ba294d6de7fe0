if(NOT TARGET PkgConfig::VEX_LIBCRYPTO)
  pkg_check_modules(VEX_LIBCRYPTO REQUIRED IMPORTED_TARGET GLOBAL libcrypto)
endif()
vex_library(vex_platform_crypto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crypto_digest.cpp
  LIBS PkgConfig::VEX_LIBCRYPTO
)

find_package(OpenSSL REQUIRED)

vex_library(vex_platform_update_crypto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_crypto.cpp
  LIBS OpenSSL::Crypto
)
