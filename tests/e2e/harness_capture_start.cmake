# The harness's own end-to-end checks: which capture `openCapture()` takes,
# and when a capture has ended. The key watch that resumes a stopped resident
# reads XInput2's raw key events.
pkg_check_modules(VEX_E2E_XINPUT REQUIRED IMPORTED_TARGET xcb-xinput)
vex_test(e2e_harness_capture_start_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_capture_start_test.cpp
  LIBS vex_e2e_harness PkgConfig::VEX_E2E_XINPUT
  ENV display
  TIMEOUT 600
)
