# The content of a pin that is not an image (a colour, a text, a list of
# files): what a text is, the builders, and the content file that the capture
# history and the pin groups keep.
vex_library(vex_history_content
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_classification_color.cpp
          ${CMAKE_CURRENT_LIST_DIR}/text_classification_mode.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_content.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_content_file.cpp
  LIBS Qt6::Gui vex_platform_plist
)
