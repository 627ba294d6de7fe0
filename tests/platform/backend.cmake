vex_test(platform_display_session_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_session_test.cpp
  LIBS vex_platform_backend vex_platform_screen_grab
)
# The launch's choice of the toolkit's OpenGL, on a private X server.
vex_test(platform_toolkit_opengl_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit_opengl_test.cpp
  LIBS vex_platform_backend
  ENV display
  TIMEOUT 60
)
