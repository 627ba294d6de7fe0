# Web pages opened through the desktop's opener, with stand-in openers.
vex_test(platform_web_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_page_test.cpp
  LIBS vex_platform_file_manager Qt6::Core
  TIMEOUT 120
)
