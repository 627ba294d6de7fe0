vex_test(platform_display_session_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_session_test.cpp
  LIBS vex_platform_backend vex_platform_screen_grab
)
