# Helpers shared by every folder's CMakeLists.txt.

set(VEX_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# Each library compiles its sources in unity batches: most of a file's compile
# time is spent parsing the Qt and standard headers it shares with its
# neighbours, and a batch parses them once. -DVEX_UNITY_BUILD=OFF compiles every
# file on its own (to check that each includes what it uses).
option(VEX_UNITY_BUILD "Compile each library in batches of source files" ON)
set(VEX_UNITY_BATCH_SIZE 8 CACHE STRING "Source files of a library per unity batch")

# vex_library(<name> SOURCES ... [LIBS ...]): one static library per subsystem.
function(vex_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VEX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VEX_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${VEX_UNITY_BATCH_SIZE})
endfunction()

# vex_test(<name> SOURCES ... [LIBS ...] [ENV plain|offscreen|display]
#          [TIMEOUT s] [LABELS ...])
#   plain     - no display at all
#   offscreen - Qt widgets on the offscreen platform
#   display   - a private Xvfb server and a private D-Bus session, started by
#               scripts/with-display around the test binary
function(vex_test name)
  cmake_parse_arguments(A "" "ENV;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_ENV)
    set(A_ENV plain)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  # The tests' own code (test macros, fixtures) is mostly compiled, not run:
  # -O1 halves its compile time; the code under test keeps its own flags.
  target_compile_options(${name} PRIVATE ${VEX_WARNINGS} -O1)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(A_ENV STREQUAL "display")
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(_env "QT_QPA_PLATFORM=offscreen")
  if(A_ENV STREQUAL "display")
    set(_env "QT_QPA_PLATFORM=xcb")
  elseif(A_ENV STREQUAL "plain")
    set(_env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${_env};VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS "${A_ENV};${A_LABELS}")
endfunction()

# vex_bench(<name> SOURCES ... [LIBS ...]): a benchmark program under bench/,
# built with the project and run by hand (never by CTest).
function(vex_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()
