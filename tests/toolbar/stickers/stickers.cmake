vex_test(toolbar_sticker_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sticker_store_test.cpp
  LIBS vex_toolbar_stickers Qt6::Widgets
  ENV offscreen
  TIMEOUT 120
)
vex_test(toolbar_sticker_image_reading_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sticker_image_reading_test.cpp
  LIBS vex_toolbar_stickers Qt6::Gui Threads::Threads
)
