# The diagnostics: their plain logic, and each one run for real as
# `VEXMORA_SELF_TEST=<name> vexmora` on a private X server, without a window
# manager and under openbox, as its own test.
vex_test(selftest_logic_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/self_test_logic_test.cpp
  LIBS vex_selftest_logic
)

add_executable(e2e_selftest_test ${CMAKE_CURRENT_LIST_DIR}/self_test_e2e_test.cpp)
target_include_directories(e2e_selftest_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(e2e_selftest_test PRIVATE ${VEX_WARNINGS} -O1)
target_link_libraries(e2e_selftest_test PRIVATE vex_e2e_harness vex_platform_a11y_switch vex_platform_atspi GTest::gtest GTest::gtest_main)
target_compile_definitions(e2e_selftest_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>"
                           ACCESSIBLE_WINDOW="$<TARGET_FILE:e2e_accessible_window>")
add_dependencies(e2e_selftest_test vexmora e2e_accessible_window)

# e2e_selftest_<name>: the cases of one diagnostic, under both window managers.
function(vex_selftest_e2e name filter)
  cmake_parse_arguments(A "" "XVFB" "" ${ARGN})
  add_test(NAME e2e_selftest_${name}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:e2e_selftest_test>
                   --gtest_filter=WindowManagers/SelfTest.${filter}/*)
  set(_env "QT_QPA_PLATFORM=xcb;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(A_XVFB)
    list(APPEND _env "VEX_XVFB_ARGS=${A_XVFB}")
  endif()
  set_tests_properties(e2e_selftest_${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${_env}" LABELS "display")
endfunction()

vex_selftest_e2e(single_instance SingleInstance*)
vex_selftest_e2e(empty_value EmptyValueRunsNoTestButKeepsHistoryOff)
vex_selftest_e2e(help HelpGuideAndHelpWindow)
vex_selftest_e2e(settings_window SettingsWindowPassesItsChecksAndLetsGoOfItsObjects)
vex_selftest_e2e(hdr_capture HdrCaptureFailsWithoutAnHdrSource)
vex_selftest_e2e(pin PinGivesItsImageMemoryBackWhileItsGroupIsHidden)
vex_selftest_e2e(selection SelectionReportsWhatItLacks)
vex_selftest_e2e(ui_recognition ElementRecognitionReportsWhatItLacks)
vex_selftest_e2e(ui_recognition_targets ElementRecognitionFindsEachTargetInAnAccessibleWindow)
vex_selftest_e2e(whiteboard_memory WhiteboardMemoryReportsItsFigures)
vex_selftest_e2e(markdown MarkdownCardPinsPassTheirChecks)
set_property(TEST e2e_selftest_markdown APPEND PROPERTY ENVIRONMENT VEX_XVFB_GLX=1)  # a server with GLX, as a desktop has it
vex_selftest_e2e(markdown_without_engine_module MarkdownCardWithoutTheEngineModuleFailsWithItsText)
vex_selftest_e2e(text_fit EveryWindowShowsItsTextsWholeInBothLanguages)
vex_selftest_e2e(text_fit_narrow SettingsAndCaptureWindowsFitAMonitorNarrowerThanThem XVFB "-screen 0 1280x720x24")
vex_selftest_e2e(text_fit_desk SettingsAndCaptureWindowsFitEachMonitorOfADesk XVFB "-screen 0 5760x2160x24")
vex_selftest_e2e(tray TrayMenuChecksPassOnlyUnderTheChineseUi)
vex_selftest_e2e(tray_memory TrayMenuMemoryComesBack)
vex_selftest_e2e(desktop_memory DesktopToolsOpenAndCloseEachByItsRoute)
vex_selftest_e2e(desktop_tools DesktopToolsGeometryAndInteraction)
vex_selftest_e2e(desktop_visual DesktopVisualWritesTheToolsPictureOnlyToANewFile)
vex_selftest_e2e(cancel CaptureMemoryAfterCancel XVFB "-screen 0 3840x2160x24")
vex_selftest_e2e(perf PerfMetricsFollowTheCancelLine XVFB "-screen 0 3840x2160x24")
