# The update's rules (manifest, trusted URL, signed text) and, above them, the
# check, the download and the installation.
vex_library(vex_app_update_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_manifest.cpp
  LIBS vex_platform_update_crypto Qt6::Core
)

vex_library(vex_app_update
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/update_configuration.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_installation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_installer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_controller.h
  LIBS vex_app_update_rules vex_app_text vex_platform_update_net vex_platform_defaults vex_platform_base
       Qt6::Widgets Qt6::Concurrent
)
