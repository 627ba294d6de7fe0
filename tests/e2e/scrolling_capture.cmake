# A scrolling capture starts from the capture panel's start item: the end-to-end
# test is registered once the panel is part of the build.
file(GLOB _vex_capture_panel_sources ${CMAKE_SOURCE_DIR}/src/capture/live/capture_panel*.cpp)
if(_vex_capture_panel_sources)
  vex_test(e2e_scrolling_capture_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/scrolling_capture_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
    LIBS vex_e2e_harness
    ENV display
    TIMEOUT 600
  )
endif()
