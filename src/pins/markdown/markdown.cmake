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
# The program's side of the engine: a job's text going in and its outcome
# coming back, what the engine borrows from the program, and the process
# settings the engine reads, none of which loads the web engine.
vex_library(vex_pins_markdown_job
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_render_job.cpp
          ${CMAKE_CURRENT_LIST_DIR}/markdown_engine_hooks.cpp
          ${CMAKE_CURRENT_LIST_DIR}/markdown_engine_environment.cpp
  LIBS vex_pins_markdown_protocol vex_pins_markdown_failure_text vex_pins_markdown_service vex_history_content
       vex_platform_base vex_platform_window_stacking vex_platform_backend Qt6::Widgets
)
# The program's renderer: the engine loaded from its module on the first job.
vex_library(vex_pins_markdown_loader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_engine_loader.cpp
  LIBS vex_pins_markdown_job
)
# The engine on Qt WebEngine. It links nothing of the program's own state:
# the module carries a copy of it, and the program lends it what it needs.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets WebChannel Quick)
vex_library(vex_pins_markdown_engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_page_scheme.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webengine_page_host.cpp
          ${CMAKE_CURRENT_LIST_DIR}/webengine_page_host.h
          ${CMAKE_CURRENT_LIST_DIR}/webengine_markdown_engine.cpp
  LIBS vex_pins_markdown_protocol Qt6::WebEngineWidgets Qt6::Quick Qt6::WebChannel Qt6::Widgets
)
set_target_properties(vex_pins_markdown_protocol vex_pins_markdown_engine PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The engine linked in, for tests and benchmarks.
vex_library(vex_pins_markdown
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_pin_renderer.cpp
  LIBS vex_pins_markdown_engine vex_pins_markdown_job
)
# The module the program loads.
vex_module(vexmora_markdown_engine OUTPUT_NAME vexmora-markdown-engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_engine_entry.cpp
  LIBS vex_pins_markdown_engine)
