pkg_check_modules(VEX_HOVER_HUD_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
vex_bench(capture_hover_hud_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_hover_hud_bench.cpp
  LIBS vex_capture_overlay_hover_hud PkgConfig::VEX_HOVER_HUD_BENCH_XCB
)
