vex_library(vex_pins_content
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_classification_color.cpp
          ${CMAKE_CURRENT_LIST_DIR}/text_classification_mode.cpp
  LIBS Qt6::Core
)
