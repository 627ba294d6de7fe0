vex_test(tools_manual_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/manual_page_test.cpp
  LIBS vex_tools_manual_page
)
