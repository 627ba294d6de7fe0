vex_test(platform_image_decoding_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_decoding_test.cpp
  LIBS vex_platform_image_decoding Qt6::Gui
)
