vex_test(app_custom_size_menu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/custom_size_menu_test.cpp
  LIBS vex_app_custom_size_menu
  ENV offscreen
)
