vex_test(app_ui_text_translation_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_text_translation_table_test.cpp
  LIBS vex_app_text
)
target_compile_definitions(app_ui_text_translation_table_test PRIVATE
  VEX_APP_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/data"
  VEX_UI_TEXTS_FILE="${CMAKE_SOURCE_DIR}/src/app/text/ui_text_translations.tsv")
vex_test(app_ui_text_translation_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_text_translation_file_test.cpp
  LIBS vex_app_text
)
vex_test(app_localized_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/localized_text_test.cpp
  LIBS vex_app_text
)
vex_test(app_text_format_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_format_test.cpp
  LIBS vex_app_text
)
vex_test(app_ui_language_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_language_test.cpp
  LIBS vex_app_text
)
# Paths in alert texts wrap between their parts (laid out with the UI font).
vex_test(app_path_line_breaks_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_line_breaks_test.cpp
  LIBS vex_app_text Qt6::Gui
  ENV display
)
# The reason of a failed call in the UI language, whatever the locale.
vex_test(app_system_error_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_error_text_test.cpp
  LIBS vex_app_text
)
