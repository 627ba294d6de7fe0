# A failed save of a scrolling capture's long image and of the whiteboard says
# why, on the dark panel, long enough to read: in English and in Chinese,
# without a window manager and under openbox.
vex_test(e2e_save_failure_routes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_failure_routes_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
