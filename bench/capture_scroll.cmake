vex_bench(capture_scroll_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_scroll_bench.cpp
          ${CMAKE_SOURCE_DIR}/tests/e2e/scrolling_document_window.cpp
  LIBS vex_capture_scroll
)
target_include_directories(capture_scroll_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
