# The test's scrolling document window: the row it reports is the row the
# screen shows.
vex_test(e2e_harness_scrolling_document_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_scrolling_document_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 120
)
