vex_test(platform_c_locale_number_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/c_locale_number_test.cpp
  LIBS vex_platform_numbers
)
