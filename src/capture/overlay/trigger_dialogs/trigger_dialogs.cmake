# The dialogs of the capture triggers: the custom polygon side count and a new
# custom capture size.
vex_library(vex_capture_trigger_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_trigger_dialogs.cpp
  LIBS vex_capture_overlay vex_app_text vex_platform_base Qt6::Widgets
)
