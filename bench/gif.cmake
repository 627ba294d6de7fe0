vex_bench(gif_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_bench.cpp
  LIBS vex_capture_gif_export vex_capture_gif_recorder vex_capture_live_rules vex_capture_grab Qt6::Gui
)
