vex_test(pins_markdown_render_queue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown/markdown_render_queue_test.cpp
  LIBS vex_pins_markdown_protocol
)
vex_test(pins_text_card_selection_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown/text_card_selection_test.cpp
  LIBS vex_pins_text_selection
)
# The renderer with the real engine on a private X server.
vex_test(pins_markdown_engine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown/markdown_engine_test.cpp
  LIBS vex_pins_markdown vex_pins_text_selection
  ENV display
  TIMEOUT 300
)
set_property(TEST pins_markdown_engine_test APPEND PROPERTY ENVIRONMENT VEX_XVFB_GLX=1)  # a server with GLX, as a desktop has it
vex_test(pins_window_text_selection_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown/pin_window_text_selection_test.cpp
  LIBS vex_pins_window vex_app_text Qt6::Widgets
  ENV display
)
vex_test(pins_markdown_engine_loader_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown/markdown_engine_loader_test.cpp
  LIBS vex_pins_markdown_loader
)
vex_test(pins_markdown_failure_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown/markdown_failure_text_test.cpp
  LIBS vex_pins_markdown_failure_text vex_pins_markdown_protocol
)
