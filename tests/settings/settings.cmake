vex_test(settings_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_rules_test.cpp
  LIBS vex_settings_rules
)

vex_test(settings_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_window_test.cpp
  LIBS vex_settings vex_app_text_fit vex_app_help_text
  ENV offscreen
)

vex_test(settings_translation_sticker_pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_sticker_pages_test.cpp
  LIBS vex_settings Qt6::Test
  ENV offscreen
)
