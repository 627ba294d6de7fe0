if(NOT TARGET PkgConfig::VEX_HOTKEYS_TEST_XCB)
  pkg_check_modules(VEX_HOTKEYS_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xtest)
endif()

vex_test(app_shortcut_slots_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shortcut_slots_test.cpp
  LIBS vex_app_shortcut_slots
)

find_package(Qt6 REQUIRED COMPONENTS Test)

vex_test(app_notice_timing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/notice_timing_test.cpp
  LIBS vex_app_notice_timing
)

vex_test(app_feedback_message_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/feedback_message_test.cpp
  LIBS vex_app_shell
  ENV offscreen
)

vex_test(app_recovered_work_notices_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recovered_work_notices_test.cpp
  LIBS vex_app_shell
  ENV offscreen
)

vex_test(app_display_session_notice_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_session_notice_test.cpp
  LIBS vex_app_shell
  ENV offscreen
)

vex_test(app_shared_text_widgets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shared_text_widgets_test.cpp
  LIBS vex_app_shell Qt6::Test
  ENV offscreen
)

vex_test(app_hotkey_dispatch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkey_dispatch_test.cpp
  LIBS vex_app_shortcut_slots
)

vex_test(app_hotkey_registrar_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkey_registrar_test.cpp
  LIBS vex_app_shell
)

vex_test(app_hotkey_registrar_x11_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkey_registrar_x11_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS vex_app_shell PkgConfig::VEX_HOTKEYS_TEST_XCB
  ENV display
  TIMEOUT 60
)

vex_test(app_tray_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_test.cpp
  LIBS vex_app_shell
  ENV offscreen
)


vex_test(app_window_placement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_placement_test.cpp
  LIBS vex_app_window_placement
)

# Paths in an alert's detail: a name too long for it keeps its end in sight.
vex_test(app_alert_paths_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alert_paths_test.cpp
  LIBS vex_app_shell
  ENV offscreen
)
