# The text-card renderer: its page protocol and job queue (Qt-free), and the
# Qt WebEngine page that typesets and photographs the text.
vex_library(vex_pins_markdown_protocol
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_render_protocol.cpp
          ${CMAKE_CURRENT_LIST_DIR}/markdown_render_queue.cpp
          ${CMAKE_CURRENT_LIST_DIR}/markdown_page.cpp
)
# The feedback text of a failed job, in the UI language.
vex_library(vex_pins_markdown_failure_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_failure_text.cpp
  LIBS vex_app_text Qt6::Core
)
# What the program's code calls; the entry installs the renderer behind it.
vex_library(vex_pins_markdown_service
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_renderer_service.cpp
  LIBS vex_history_content Qt6::Gui
)
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets WebChannel Quick)
vex_library(vex_pins_markdown
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_page_scheme.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webengine_page_host.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webengine_page_host.h
          ${CMAKE_CURRENT_LIST_DIR}/markdown_pin_renderer.cpp
  LIBS vex_pins_markdown_protocol vex_pins_markdown_failure_text vex_pins_markdown_service vex_history_content vex_platform_base vex_platform_window_stacking vex_platform_backend Qt6::WebEngineWidgets Qt6::Quick Qt6::WebChannel Qt6::Widgets
)
