vex_test(capture_live_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_capture_rules_test.cpp
  LIBS vex_capture_live_rules
)
vex_test(capture_gif_writer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_writer_test.cpp
  LIBS vex_capture_gif_recorder Qt6::Gui
)
vex_test(capture_panel_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_panel_model_test.cpp
  LIBS vex_capture_panel_model
)
vex_test(capture_gif_export_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_export_test.cpp
  LIBS vex_capture_gif_export vex_capture_output Qt6::Gui
)
vex_test(capture_gif_export_session_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_export_session_test.cpp
  LIBS vex_capture_gif_export Qt6::Widgets
  ENV offscreen
  TIMEOUT 300
)
vex_test(capture_gif_raw_frames_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_raw_frames_test.cpp
  LIBS vex_capture_gif_writer Qt6::Gui
)
vex_test(capture_gif_hostile_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_hostile_input_test.cpp
  LIBS vex_capture_gif_writer Qt6::Core
)
vex_test(capture_gif_encoding_queue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_encoding_queue_test.cpp
  LIBS vex_capture_gif_recorder vex_capture_live_rules Qt6::Gui
)

vex_test(capture_parts_lifecycle_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_parts_lifecycle_test.cpp
  LIBS vex_capture_live vex_ocr_capture
  ENV offscreen
  TIMEOUT 60
)
vex_test(capture_panel_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_panel_window_test.cpp
  LIBS vex_capture_live Qt6::Test
  ENV offscreen
  TIMEOUT 60
)
