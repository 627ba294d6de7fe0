vex_bench(history_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_bench.cpp
  LIBS vex_history vex_platform_defaults
)
