find_package(OpenSSL REQUIRED)

vex_library(vex_platform_update_crypto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_crypto.cpp
  LIBS OpenSSL::Crypto
)
