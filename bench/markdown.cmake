vex_bench(markdown_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_bench.cpp
  LIBS vex_pins_markdown Qt6::Widgets
)
