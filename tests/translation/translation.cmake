vex_test(translation_requests_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_requests_test.cpp
  LIBS vex_translation_core vex_translation_settings
)
vex_test(translation_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_settings_test.cpp
  LIBS vex_translation_settings vex_test_keyring
  ENV display
  TIMEOUT 90
)
vex_test(translation_coordinator_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_coordinator_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/loopback_tls_server.cpp
          ${CMAKE_CURRENT_LIST_DIR}/loopback_tls_server.h
  LIBS vex_translation vex_test_keyring Qt6::Widgets
  ENV display
  TIMEOUT 180
)
