vex_library(vex_capture_artifact
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_artifact_metadata.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_artifact.cpp
  LIBS Qt6::Gui
)
