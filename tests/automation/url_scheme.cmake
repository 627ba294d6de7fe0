# vexmora:// registration, always against temporary XDG folders.
vex_test(automation_url_scheme_registration_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/url_scheme_registration_test.cpp
  ENV display
  TIMEOUT 300
)
