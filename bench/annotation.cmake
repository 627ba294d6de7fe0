if(TARGET benchmark::benchmark)
  vex_bench(annotation_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/annotation_bench.cpp
    LIBS vex_annotation_editor vex_platform_backend benchmark::benchmark
  )
endif()
