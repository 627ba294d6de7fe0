vex_library(vex_platform_numbers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/c_locale_number.cpp
)
