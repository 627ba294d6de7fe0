vex_test(annotation_editor_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_editor vex_toolbar_actions
  ENV offscreen
)

vex_test(annotation_text_items_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_items_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_editor vex_toolbar_actions
  ENV offscreen
)

vex_test(annotation_item_interaction_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_interaction_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_editor vex_toolbar_actions
  ENV offscreen
)

vex_test(annotation_wheel_variants_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wheel_variants_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_editor vex_toolbar_actions
  ENV offscreen
)

vex_test(annotation_inline_text_editor_widget_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/inline_text_editor_widget_test.cpp
  LIBS vex_annotation_text_editor_widget Qt6::Test
  ENV offscreen
)

vex_test(annotation_editable_state_corpus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editable_state_corpus_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_editor vex_toolbar_actions
  ENV offscreen
)
