vex_library(vex_translation_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_languages.cpp
          ${CMAKE_CURRENT_LIST_DIR}/translation_requests.cpp
  LIBS vex_platform_crypto Qt6::Core
)
vex_library(vex_translation_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_settings.cpp
  LIBS vex_translation_core vex_platform_defaults vex_platform_keyring Qt6::Core
)
# The maker's translation service, when whoever builds the program offers one.
set(VEXMORA_TRANSLATION_SERVICE_URL "" CACHE STRING
  "HTTPS endpoint of the maker's online translation service (empty: none)")
if(VEXMORA_TRANSLATION_SERVICE_URL AND NOT VEXMORA_TRANSLATION_SERVICE_URL MATCHES "^https://[^\"]+$")
  message(FATAL_ERROR "VEXMORA_TRANSLATION_SERVICE_URL must be an https:// URL")
endif()
target_compile_definitions(vex_translation_settings PRIVATE
  VEXMORA_TRANSLATION_SERVICE_URL="${VEXMORA_TRANSLATION_SERVICE_URL}")
vex_library(vex_translation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_transfer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/translation_coordinator.cpp
  LIBS vex_translation_settings Qt6::Network
)
