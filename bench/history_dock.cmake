vex_bench(history_dock_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_dock_bench.cpp
  LIBS vex_history_dock vex_history_clipboard vex_history vex_platform_defaults Qt6::Widgets
)
