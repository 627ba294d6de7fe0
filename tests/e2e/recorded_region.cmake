# Our windows never reach a recorded frame: at 1920x1080 and at 3840x2160.
file(GLOB _vex_capture_panel_sources ${CMAKE_SOURCE_DIR}/src/capture/live/capture_panel*.cpp)
if(_vex_capture_panel_sources)
  vex_test(e2e_recorded_region_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorded_region_test.cpp
    LIBS vex_e2e_harness vex_giflib
    ENV display
  )
  vex_test_command(_vex_recorded_region_command e2e_recorded_region_test)
  add_test(NAME e2e_recorded_region_uhd_test
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display ${_vex_recorded_region_command})
  set_tests_properties(e2e_recorded_region_uhd_test PROPERTIES TIMEOUT 300 LABELS "display"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};VEX_XVFB_ARGS=-screen 0 3840x2160x24")
endif()
