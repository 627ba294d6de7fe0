# The clipboard history recorder and its rules.
vex_library(vex_history_clipboard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_recording.cpp
          ${CMAKE_CURRENT_LIST_DIR}/clipboard_history_recorder.cpp
          ${CMAKE_CURRENT_LIST_DIR}/clipboard_history_recorder.h
  LIBS vex_history vex_history_pasteboard vex_history_content vex_platform_backend
       vex_platform_base Qt6::Gui
)
