vex_bench(pins_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pins_bench.cpp
  LIBS vex_pins_window Qt6::Widgets
)
