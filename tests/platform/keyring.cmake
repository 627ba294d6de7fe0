vex_test(platform_keyring_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyring_test.cpp
  LIBS vex_platform_keyring vex_test_keyring
  ENV display
  TIMEOUT 90
)
