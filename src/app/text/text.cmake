# The table of UI texts is a data file; the build compiles its bytes in (a
# library of their own, so that nothing else waits on the generated source),
# and vex_app_text reads them on the first English lookup.
set(_vex_ui_texts_file ${CMAKE_CURRENT_LIST_DIR}/ui_text_translations.tsv)
set(_vex_ui_texts_source ${CMAKE_BINARY_DIR}/generated/app/text/ui_text_translation_data.cpp)
add_custom_command(OUTPUT ${_vex_ui_texts_source}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${_vex_ui_texts_file} -DOUTPUT=${_vex_ui_texts_source}
          -DHEADER=app/text/ui_text_translation_data.h -DFUNCTION=vex::app::uiTextTranslationData
          -P ${CMAKE_SOURCE_DIR}/cmake/VexmoraEmbedFile.cmake
  DEPENDS ${_vex_ui_texts_file} ${CMAKE_SOURCE_DIR}/cmake/VexmoraEmbedFile.cmake
  COMMENT "Compiling in the table of UI texts"
  VERBATIM)
vex_library(vex_app_text_data
  SOURCES ${_vex_ui_texts_source}
)
# Bytes only: no meta-objects to look for.
set_target_properties(vex_app_text_data PROPERTIES AUTOMOC OFF)

vex_library(vex_app_text
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/localized_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_text_translation_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_text_translation_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/path_line_breaks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_error_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_symbol_names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_language.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_language_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_translations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recovered_work_notice_route.cpp
  LIBS Qt6::Core vex_platform_defaults vex_app_text_data
)
