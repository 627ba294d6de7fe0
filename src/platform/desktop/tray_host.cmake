# Qt's question about the tray host, asked on a worker so that no tray icon
# made on the main thread waits for it.
vex_library(vex_platform_tray_host
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_host_question.cpp
  LIBS vex_platform_base Qt6::Widgets
)
