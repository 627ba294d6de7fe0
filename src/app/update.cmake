# The update's rules (manifest, trusted URL, signed text) and, above them, the
# check, the download and the installation.
vex_library(vex_app_update_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_manifest.cpp
  LIBS vex_platform_update_crypto Qt6::Core
)
