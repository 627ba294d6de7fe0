vex_test(capture_artifact_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/artifact_test.cpp
  LIBS vex_capture_artifact
)
