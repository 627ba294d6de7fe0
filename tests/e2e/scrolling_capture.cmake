vex_test(e2e_scrolling_capture_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scrolling_capture_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
