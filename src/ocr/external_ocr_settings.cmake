vex_library(vex_ocr_external_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_ocr_settings.cpp
  LIBS vex_ocr_external_core vex_platform_defaults vex_platform_plist vex_platform_numbers vex_platform_keyring Qt6::Core
)
