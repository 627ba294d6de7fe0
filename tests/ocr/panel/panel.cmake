find_package(Qt6 REQUIRED COMPONENTS Test)
vex_test(ocr_panel_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_panel_geometry_test.cpp
  LIBS vex_ocr_panel_geometry
)
vex_test(ocr_result_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_result_panel_test.cpp
  LIBS vex_ocr_panel Qt6::Test
  ENV offscreen
)
