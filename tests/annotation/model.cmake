vex_test(annotation_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_test.cpp
  LIBS vex_annotation_model
)
