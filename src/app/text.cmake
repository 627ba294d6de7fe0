vex_library(vex_app_text
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/localized_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_text_translation_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/path_line_breaks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_symbol_names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_language.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_language_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_translations.cpp
  LIBS Qt6::Core vex_platform_defaults
)
