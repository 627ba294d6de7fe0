vex_bench(stitcher_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stitcher_bench.cpp
  LIBS vex_capture_stitcher
)
