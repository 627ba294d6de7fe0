vex_bench(bench_ocr_system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_system_bench.cpp
  LIBS vex_platform_tesseract_engine Qt6::Gui
)
