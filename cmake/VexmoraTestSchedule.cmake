# How `make test` shares the processors among the tests. ctest runs three
# tests per core (the Makefile's TEST_JOBS): most tests spend most of their
# time waiting (on an X server, a window manager, a resident's timers), so a
# core carries several of them. The Makefile's resource file holds two `cores`
# resources per core, so that what a test computes is counted:
# - an end-to-end test takes one, so a core carries at most two of them: each
#   drives a real resident, its own X server and often a window manager, and
#   computes about half a core's worth while it waits for what a person waits
#   for (such waits, sized for a person, must not starve each other);
# - text recognition (Tesseract on one thread), building the Debian package,
#   and the fuzzers (built and run one at a time) keep a core busy, yet take
#   one as well: one that took two waited while the end-to-end tests took
#   every resource that came free, and ran alone at the end.
# The quick tests take none and fill the gaps. A plain `ctest` without the
# resource file runs every test in one slot.
set(VEX_TESTS_TAKING_A_CORE
  ocr_system_recognition_test
  ocr_pin_text_recognition_test
  install_package_test
  install_second_checkout_package
  automation_fuzz_build
  automation_fuzz
)

# Tests that keep every core busy on purpose (a feature proven under full
# load) run alone: beside them, another test's program would get a sliver of a
# core and miss its time bounds. Where only some cases of a test load every
# core, those have an entry of their own (vex_test_more_cases), named here, and
# the others run beside other tests. They run first, one after the other:
# ctest starts a test that runs alone only while no other test runs, which at
# the start costs nothing; later it waits until every running test has ended,
# and the cores that those leave one by one stay idle meanwhile.
set(VEX_TESTS_LOADING_EVERY_CORE
  e2e_history_burst_test
  e2e_history_quit_busy_test
  e2e_scrolling_capture_busy_test
  e2e_scrolling_capture_uhd_busy_test
  e2e_capture_keyboard_test
  e2e_annotation_tools_busy_test
  e2e_launch_termination_busy_test
  e2e_frozen_picture_uncovered_busy_test
  e2e_second_hotkey_frozen_picture_busy_test
)

# Tests whose verdict is a time the program itself measures against a bound
# of its own (the element recogniser's half second): beside a full run's other
# tests they measure the machine, not the program, so they run alone too. The
# Markdown engine's first page starts the web engine under the page's own
# 30 s limit, which no test can lengthen.
set(VEX_TESTS_TIMING_THEMSELVES
  e2e_selftest_ui_recognition_targets
  pins_markdown_engine_test
)
set(VEX_TESTS_RUNNING_ALONE ${VEX_TESTS_LOADING_EVERY_CORE} ${VEX_TESTS_TIMING_THEMSELVES})

# A clean clone has no record of earlier runs, and ctest would start the tests
# in the order they are declared: a test of a minute and a half that starts
# last leaves one core idle to the end. These are the slow ones, with the
# longest time in seconds they took in full runs on two cores and on eight, so
# that they start first (after those that run alone) and the run ends on short
# ones. A test that others need (the package test, the second checkout's
# package, the fuzzers' build) starts before those that need it whatever its
# figure. No entry should take much more than a few minutes on two cores: a
# longer one ends a run on its own, with the other core idle, and is better
# split into entries that run beside each other (vex_test_more_cases). Every
# other end-to-end test counts as 15 s, so that they start before the many
# quick tests, which fill the gaps they leave. `scripts/test-costs` lists a
# run's costliest tests.
set(VEX_SLOW_TEST_SECONDS
  install_second_checkout_package 1000
  automation_fuzz_build 300
  automation_fuzz 150
  e2e_annotation_text_wrap_test 150
  e2e_annotation_text_wrap_openbox_test 150
  e2e_scrolling_capture_test 150
  e2e_scrolling_capture_openbox_test 150
  e2e_pin_launch_late_kill_test 130
  e2e_pin_launch_late_kill_openbox_test 130
  e2e_annotation_text_keystrokes_test 100
  e2e_annotation_text_keystrokes_openbox_test 100
  e2e_pin_launch_early_kill_test 90
  e2e_pin_launch_early_kill_openbox_test 90
  e2e_annotation_tools_test 60
  e2e_annotation_tools_openbox_test 60
  e2e_pin_launch_test 40
  e2e_pin_launch_openbox_test 40
  e2e_history_burst_test 240
  e2e_capture_window_placement_test 170
  e2e_live_capture_outputs_test 145
  e2e_automation_answers_test 105
  e2e_desk_gif_panel_placement_test 90
  ocr_system_recognition_test 85
  ocr_pin_text_recognition_test 80
  e2e_scrolling_capture_uhd_test 75
  e2e_capture_options_test 70
  e2e_desk_capture_placement_test 66
  main_entry_single_instance_test 55
  e2e_capture_memory_test 55
  e2e_text_recognition_test 60
  e2e_ui_language_texts_test 50
  install_package_test 50
  automation_second_instance_test 45
  e2e_capture_early_press_test 45
  e2e_selftest_desktop_visual 40
  e2e_desk_ruler_hud_dock_test 40
  e2e_window_order_test 40
  e2e_automation_windows_test 35
  e2e_launch_termination_test 35
  e2e_markdown_pin_test 35
  e2e_pickers_test 35
  e2e_pin_toolbar_ocr_test 35
  e2e_selftest_cancel 35
  e2e_selftest_text_fit 35
  e2e_selftest_desktop_memory 35
  e2e_selftest_perf 35
  e2e_settings_window_test 35
  e2e_automation_test 30
  e2e_desktop_tool_labels_test 30
  e2e_selftest_text_fit_desk 30
  e2e_capture_wiring_test 30
  e2e_history_dock_test 30
  e2e_pin_click_through_test 30
  e2e_pin_reedit_outputs_test 30
  e2e_pins_test 30
  e2e_road_a_test 30
  e2e_ruler_hud_dock_test 30
  e2e_settings_small_screen_test 30
  e2e_update_help_test 30
  e2e_pin_menu_test 25
  e2e_small_monitor_capture_windows_test 25
  pins_group_persistence_test 25
  translation_coordinator_test 25
  e2e_desk_tool_labels_test 25
  e2e_desk_whiteboard_placement_test 25
  e2e_small_monitor_capture_test 22
  e2e_launch_stalled_services_test 60
  e2e_smart_paste_test 30
  e2e_usage_guide_text_test 20
  e2e_settings_tab_heights_test 20
  e2e_selftest_text_fit_narrow 20
  e2e_held_hotkey_test 20
  app_launch_network_test 20
  e2e_selftest_single_instance 20
  e2e_desk_dialogs_test 18
  e2e_live_captures_test 18
  e2e_settings_pages_test 17
  e2e_tray_history_test 17
)

# A test's timeout is a quiet machine's, as are the deadlines inside it: beside
# other heavy work every test takes longer, and a timeout that ends it first
# turns a slow run red. The tests scale their own deadlines as each starts
# (tests/support/slowness.h), and those are what fail a fault. ctest's timeout
# only ends a test that hangs, and ctest fixes it as the run starts, when the
# load the run will meet is not known yet (a run started on a quiet machine
# meets the heavy work that comes up beside it later): so it allows three
# times a quiet machine's timeout, more (up to 8 times, the most slowness a
# test's own deadlines allow) where the load as the run starts asks for it, or
# VEX_TEST_SLOWNESS when set (1 to end a planted hang at a quiet machine's
# timeout). A sanitized tree's program is three times slower on any machine,
# so there the load's factor is multiplied by 3, as the tests' own deadlines
# are (kSanitizedProgramSlowness). A test without a
# timeout of its own counts from the Makefile's 600 s. The script is written
# here and read by ctest after every test is declared (a test folder's included
# files come before its tests; a subfolder's come after them).
set(VEX_DEFAULT_TEST_TIMEOUT 600)
set(_VEX_TEST_DEADLINES_SCRIPT [=[
# Written by vex_schedule_tests: scales the timeouts of the tests by the most
# slowness their own deadlines allow, or by VEX_TEST_SLOWNESS.
set(_factor 100)  # hundredths
set(_chosen "$ENV{VEX_TEST_SLOWNESS}")
if(_chosen MATCHES "^([0-9]+)([.]([0-9]+))?$")
  set(_fraction "${CMAKE_MATCH_3}00")
  string(SUBSTRING "${_fraction}" 0 2 _fraction)
  math(EXPR _factor "${CMAKE_MATCH_1} * 100 + ${_fraction}")
  if(_factor GREATER 10000)
    set(_factor 10000)
  endif()
  set(_why "VEX_TEST_SLOWNESS")
else()
  # The load as the run starts, 3 to 8 times (8: kMostSlowness in
  # tests/support/slowness.h). The floor covers heavy work that comes up after
  # the run started; a test that hangs on a quiet machine still ends within
  # half an hour, well inside CI's time.
  set(_load 0)
  if(EXISTS /proc/loadavg)
    file(READ /proc/loadavg _average)
    if(_average MATCHES "^([0-9]+)[.]([0-9][0-9])")
      math(EXPR _load "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
    endif()
  endif()
  execute_process(COMMAND nproc OUTPUT_VARIABLE _cores OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT _cores MATCHES "^[1-9][0-9]*$")
    cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  math(EXPR _factor "${_load} / ${_cores}")
  if(_factor LESS 300)
    set(_factor 300)
  endif()
  if(_factor GREATER 800)
    set(_factor 800)
  endif()
  set(_why "load ${_average}, at least 3 times")
  if(@_vex_program_slowness@ GREATER 1)
    math(EXPR _factor "${_factor} * @_vex_program_slowness@")
    string(APPEND _why ", times @_vex_program_slowness@ for a sanitized program")
  endif()
endif()
if(_factor LESS 100)
  set(_factor 100)
endif()
if(_factor GREATER 100)
  message(STATUS "Test timeouts x${_factor}/100 (${_why})")
  set(_pairs @_vex_timeouts@)
  while(_pairs)
    list(POP_FRONT _pairs _test _seconds)
    math(EXPR _seconds "(${_seconds} * ${_factor} + 99) / 100")
    set_tests_properties(${_test} PROPERTIES TIMEOUT ${_seconds})
  endwhile()
endif()
]=])

# Gives every test of this directory its processors and its place in the
# schedule; call it once all tests are defined.
function(vex_schedule_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(test MATCHES "^e2e_")
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS cores:1 COST 15)
    endif()
  endforeach()
  foreach(test IN LISTS VEX_TESTS_TAKING_A_CORE)
    if(test IN_LIST tests)
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS cores:1)
    endif()
  endforeach()
  foreach(test IN LISTS VEX_TESTS_RUNNING_ALONE)
    if(test IN_LIST tests)
      set_tests_properties(${test} PROPERTIES RUN_SERIAL ON)
    endif()
  endforeach()
  set(pairs ${VEX_SLOW_TEST_SECONDS})
  while(pairs)
    list(POP_FRONT pairs test seconds)
    if(test IN_LIST tests)
      set_tests_properties(${test} PROPERTIES COST ${seconds})
    elseif(NOT (VEXMORA_SANITIZE AND test IN_LIST VEX_PACKAGE_TESTS))
      message(WARNING "The test schedule names ${test}, which no longer exists")
    endif()
  endwhile()
  # Timeouts that grow with the load as the run starts.
  set(_vex_timeouts)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT seconds)
    if(NOT seconds)
      set(seconds ${VEX_DEFAULT_TEST_TIMEOUT})
    endif()
    list(APPEND _vex_timeouts ${test} ${seconds})
  endforeach()
  set(_vex_program_slowness 1)
  if(VEXMORA_SANITIZE)
    set(_vex_program_slowness 3)  # kSanitizedProgramSlowness
  endif()
  set(script "${CMAKE_BINARY_DIR}/test-deadlines/scale-timeouts.cmake")
  file(CONFIGURE OUTPUT "${script}" CONTENT "${_VEX_TEST_DEADLINES_SCRIPT}" @ONLY)
  set(VEX_TEST_DEADLINES_SCRIPT "${script}")
  add_subdirectory(${CMAKE_SOURCE_DIR}/cmake/test_deadlines ${CMAKE_BINARY_DIR}/test-deadlines)

  # The tests that run alone come before every other: every other test waits
  # for them (DEPENDS only orders; it runs whether they pass or not). A cost
  # alone would not do: ctest starts the tests that others need (a fixture's
  # set-up) before any other, and a test that runs alone never starts beside it.
  set(alone)
  foreach(test IN LISTS VEX_TESTS_RUNNING_ALONE)
    if(test IN_LIST tests)
      list(APPEND alone ${test})
    endif()
  endforeach()
  if(alone)
    foreach(test IN LISTS tests)
      if(NOT test IN_LIST alone)
        set_property(TEST ${test} APPEND PROPERTY DEPENDS ${alone})
      endif()
    endforeach()
  endif()
endfunction()
