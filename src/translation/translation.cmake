vex_library(vex_translation_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_languages.cpp
          ${CMAKE_CURRENT_LIST_DIR}/translation_requests.cpp
  LIBS vex_platform_crypto Qt6::Core
)
vex_library(vex_translation_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_settings.cpp
  LIBS vex_translation_core vex_platform_defaults vex_platform_keyring Qt6::Core
)
vex_library(vex_translation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_transfer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/translation_coordinator.cpp
  LIBS vex_translation_settings Qt6::Network
)
