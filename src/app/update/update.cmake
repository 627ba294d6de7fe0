# The update's rules (manifest, trusted URL, signed text) and, above them, the
# check, the download and the installation.
vex_library(vex_app_update_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_manifest.cpp
  LIBS vex_platform_update_crypto Qt6::Core
)

# The update service is a decision of whoever builds the program: without
# all three values the program has no update check (the package manager
# updates it) and makes no network connection at launch.
set(VEXMORA_UPDATE_URL "" CACHE STRING
  "HTTPS base URL of the update service (empty: no update check)")
set(VEXMORA_UPDATE_DOMAIN "" CACHE STRING
  "Domain (or its subdomains) that update downloads must come from")
set(VEXMORA_UPDATE_PUBLIC_KEY "" CACHE STRING
  "Ed25519 public key update manifests are signed with (64 hexadecimal digits)")
if(VEXMORA_UPDATE_URL OR VEXMORA_UPDATE_DOMAIN OR VEXMORA_UPDATE_PUBLIC_KEY)
  if(NOT VEXMORA_UPDATE_URL MATCHES "^https://[^\"]+$" OR NOT VEXMORA_UPDATE_DOMAIN MATCHES "^[A-Za-z0-9.-]+$"
     OR NOT VEXMORA_UPDATE_PUBLIC_KEY MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "The update service needs VEXMORA_UPDATE_URL (https://...), VEXMORA_UPDATE_DOMAIN "
                        "and VEXMORA_UPDATE_PUBLIC_KEY (64 hexadecimal digits), all three")
  endif()
  string(LENGTH "${VEXMORA_UPDATE_PUBLIC_KEY}" _vex_key_length)
  if(NOT _vex_key_length EQUAL 64)
    message(FATAL_ERROR "VEXMORA_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
  endif()
endif()
vex_library(vex_app_update_anchors
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_configuration.cpp
  LIBS vex_app_update_rules vex_platform_update_crypto Qt6::Core
)
target_compile_definitions(vex_app_update_anchors PRIVATE
  VEXMORA_UPDATE_URL="${VEXMORA_UPDATE_URL}"
  VEXMORA_UPDATE_DOMAIN="${VEXMORA_UPDATE_DOMAIN}"
  VEXMORA_UPDATE_PUBLIC_KEY="${VEXMORA_UPDATE_PUBLIC_KEY}")

vex_library(vex_app_update
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/update_installation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_installer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_controller.h
  LIBS vex_app_update_anchors vex_app_update_rules vex_app_text vex_platform_update_net vex_platform_defaults vex_platform_base
       Qt6::Widgets Qt6::Concurrent
)
