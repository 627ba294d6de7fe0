# Our windows on a monitor too small for their designed size, without a
# window manager and under openbox: the help window on a 1280x720 screen's
# monitors; the OCR panel's language list and the save dialog of a capture on
# a 1600x720 screen of their own; the alerts and the save dialog on a desk of
# two monitors.
vex_test(e2e_small_monitor_windows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/small_monitor_windows_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_small_monitor_windows_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_small_monitor_windows_test vex_e2e_text_picture)
set_property(TEST e2e_small_monitor_windows_test APPEND PROPERTY ENVIRONMENT
  "VEX_XVFB_ARGS=-screen 0 1280x720x24" "GTEST_FILTER=WindowManagers/WindowsOnASmallMonitor.*")

vex_test_command(_command e2e_small_monitor_windows_test)
add_test(NAME e2e_small_monitor_capture_windows_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display ${_command})
# Tesseract's OpenMP workers spin while they wait: one thread.
set_tests_properties(e2e_small_monitor_capture_windows_test PROPERTIES TIMEOUT 900 LABELS "display" ENVIRONMENT
  "QT_QPA_PLATFORM=xcb;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};OMP_THREAD_LIMIT=1;VEX_XVFB_ARGS=-screen 0 1600x720x24;GTEST_FILTER=WindowManagers/CaptureWindowsOnALowMonitor.*")

# Alerts and the save dialog on a desk of a 1920x1080 monitor with a
# 3840x2160 one beside it.
add_test(NAME e2e_desk_dialogs_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display ${_command})
set_tests_properties(e2e_desk_dialogs_test PROPERTIES TIMEOUT 900 LABELS "display" ENVIRONMENT
  "QT_QPA_PLATFORM=xcb;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};VEX_XVFB_ARGS=-screen 0 5760x2160x24;GTEST_FILTER=WindowManagers/DialogsOnADesk.*")
