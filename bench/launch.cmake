pkg_check_modules(VEX_LAUNCH_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
vex_bench(launch_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch_bench.cpp
  LIBS Qt6::Gui vex_platform_plist PkgConfig::VEX_LAUNCH_BENCH_XCB
)
