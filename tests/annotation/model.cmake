vex_test(annotation_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_test.cpp
  LIBS vex_annotation_model
)

vex_test(annotation_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_state
  ENV offscreen
)

vex_test(annotation_codec_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_test.cpp
  LIBS vex_annotation_model
)

vex_test(annotation_item_drags_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/item_drags_test.cpp
  LIBS vex_annotation_model
)
