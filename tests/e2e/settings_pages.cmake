# The settings window's Translation tab and sticker page, for real: opened
# from the tray menu, without a window manager and under openbox.
vex_test(e2e_settings_pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_pages_test.cpp
  LIBS vex_e2e_harness vex_translation_settings vex_test_keyring
  ENV display
  TIMEOUT 300
)
