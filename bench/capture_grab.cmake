pkg_check_modules(VEX_GRAB_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-shm)
vex_bench(capture_grab_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_grab_bench.cpp
  LIBS vex_capture_grab PkgConfig::VEX_GRAB_BENCH_XCB Qt6::Gui
)
