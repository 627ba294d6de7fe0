pkg_check_modules(VEX_OVERLAY_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_bench(capture_overlay_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_overlay_bench.cpp
  LIBS vex_capture_overlay vex_platform_backend PkgConfig::VEX_OVERLAY_BENCH_XCB
)
