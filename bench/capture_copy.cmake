pkg_check_modules(VEX_COPY_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest)
vex_bench(capture_copy_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_copy_bench.cpp
          ${CMAKE_SOURCE_DIR}/tests/e2e/x11_test_client.cpp
  LIBS vex_toolbar_capture vex_capture_overlay vex_capture_output vex_history PkgConfig::VEX_COPY_BENCH_XCB
)
target_include_directories(capture_copy_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
