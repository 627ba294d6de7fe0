vex_test(capture_final_image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/final_image_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/screenshot_file_name_test.cpp
  LIBS vex_capture_output
)

vex_test(capture_output_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_output_files_test.cpp
  LIBS vex_capture_output
)

vex_test(capture_output_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_output_test.cpp
  LIBS vex_capture_output Qt6::Widgets
  ENV display
  TIMEOUT 60
)

vex_test(capture_output_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_output_panel_test.cpp
  LIBS vex_capture_output_panel Qt6::Widgets
  ENV offscreen
  TIMEOUT 30
)
