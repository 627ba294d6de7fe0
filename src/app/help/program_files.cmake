# The files the program writes and the environment it reads, as the manual
# page lists them.
vex_library(vex_app_program_files
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_files.cpp
)
