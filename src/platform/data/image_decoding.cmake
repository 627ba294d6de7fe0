vex_library(vex_platform_image_decoding
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_decoding.cpp
  LIBS Qt6::Gui
)
