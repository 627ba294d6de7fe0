# A scrolling capture starts from the capture panel's start item: the end-to-end
# test is registered once the panel is part of the build. The hard document runs
# on a 1920x1080 screen here and on a 3840x2160 one below, each size with one
# busy and one idle run, small and large steps, over and clear of the guide;
# the list of rows that start and end alike runs at both sizes.
file(GLOB _vex_capture_panel_sources ${CMAKE_SOURCE_DIR}/src/capture/live/capture_panel*.cpp)
if(_vex_capture_panel_sources)
  vex_test(e2e_scrolling_capture_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/scrolling_capture_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
    LIBS vex_e2e_harness
    ENV display
    TIMEOUT 900
  )
  # Each size's cases with every core busy run alone (an entry of their
  # own), the others beside other tests, at 1920x1080 in two entries: without
  # a window manager and under openbox.
  set(_vex_scrolling_capture_apart "*OnABusyMachine*:*HardDocumentCaptureE2e.SmallStepsClearOfTheGuide/*")
  set_property(TEST e2e_scrolling_capture_test APPEND PROPERTY ENVIRONMENT
    "GTEST_FILTER=*/WithoutWindowManager-${_vex_scrolling_capture_apart}")
  vex_test_more_cases(e2e_scrolling_capture_openbox_test e2e_scrolling_capture_test
    FILTER "*/UnderOpenbox-${_vex_scrolling_capture_apart}")
  vex_test_more_cases(e2e_scrolling_capture_busy_test e2e_scrolling_capture_test
    FILTER "*OnABusyMachine*-*LargeStepsOverTheGuideOnABusyMachine*")
  vex_test_more_cases(e2e_scrolling_capture_uhd_test e2e_scrolling_capture_test TIMEOUT 600
    ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 3840x2160x24"
    FILTER "*HardDocumentCaptureE2e.SmallStepsClearOfTheGuide/*:*LineListCaptureE2e*-*OnABusyMachine*")
  vex_test_more_cases(e2e_scrolling_capture_uhd_busy_test e2e_scrolling_capture_test TIMEOUT 600
    ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 3840x2160x24"
    FILTER "*LargeStepsOverTheGuideOnABusyMachine*:*LineListCaptureE2e*OnABusyMachine*")
endif()
