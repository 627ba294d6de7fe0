# Helpers shared by every folder's CMakeLists.txt.

set(VEX_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# Each library compiles its sources in unity batches: most of a file's compile
# time is spent parsing the Qt and standard headers it shares with its
# neighbours, and a batch parses them once. -DVEX_UNITY_BUILD=OFF compiles every
# file on its own (to check that each includes what it uses).
option(VEX_UNITY_BUILD "Compile each library in batches of source files" ON)
set(VEX_UNITY_BATCH_SIZE 8 CACHE STRING "Source files of a library per unity batch")

# vex_automoc_only_where_needed(): Qt's meta-object compiler runs only for the
# targets whose sources (or the headers beside them, which it would scan too)
# declare meta-objects. Every other target skips the scan, the compiler run for
# its predefined macros and the compile of an empty mocs_compilation.cpp: for
# most tests these were two build steps besides the test's own compile and
# link, and on a busy machine each short step waits as long as a long one.
# Called once, after every target of the project is defined. The sources are
# read when CMake configures: a file that gains its first Q_OBJECT in a target
# that had none needs a fresh configure (`cmake build`) before it links.
function(vex_automoc_only_where_needed)
  get_property(_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    get_target_property(_automoc ${_target} AUTOMOC)
    if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY" OR NOT _automoc)
      continue()
    endif()
    get_target_property(_sources ${_target} SOURCES)
    _vex_declares_meta_objects(_meta ${_sources})
    if(NOT _meta)
      set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()

# _vex_declares_meta_objects(<out> sources...): TRUE when a source, or a header
# beside it with its name, declares meta-objects or includes moc output, or
# when a source is generated at build time and cannot be read yet.
function(_vex_declares_meta_objects out)
  set(${out} TRUE PARENT_SCOPE)
  foreach(_source IN LISTS ARGN)
    if(_source MATCHES "^\\$<")
      continue()  # another target's objects
    endif()
    get_filename_component(_absolute "${_source}" ABSOLUTE)
    if(NOT EXISTS "${_absolute}")
      return()
    endif()
    get_filename_component(_dir "${_absolute}" DIRECTORY)
    get_filename_component(_base "${_absolute}" NAME_WLE)
    foreach(_candidate IN ITEMS "${_absolute}" "${_dir}/${_base}.h" "${_dir}/${_base}_p.h" "${_dir}/${_base}.hpp")
      if(EXISTS "${_candidate}")
        file(STRINGS "${_candidate}" _meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include[ \t]+[\"<][^\">]*(\\.moc|moc_)" LIMIT_COUNT 1)
        if(_meta)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# vex_library(<name> SOURCES ... [LIBS ...]): one static library per subsystem.
function(vex_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VEX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VEX_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${VEX_UNITY_BATCH_SIZE})
endfunction()

# Test helpers that many tests list among their sources. Each is compiled
# once, as an object library linked into every test that lists it, in place of
# once per test. Their objects are linked whole, so a helper that registers
# itself at start-up (a gtest environment) still does.
set(VEX_SHARED_TEST_SOURCES
  tests/support/x11_key_driver.cpp
  tests/e2e/x11_test_client.cpp
  tests/support/gui_test_environment.cpp
)

# The tests' own code (test macros, fixtures) is mostly compiled, not run:
# -O1 halves its compile time; the code under test keeps its own flags.
# -pthread everywhere (the test framework needs it anyway), so that every test
# means the same by the precompiled headers below.
set(VEX_TEST_COMPILE_OPTIONS ${VEX_WARNINGS} -O1 -pthread)

# Precompiled headers for the test programs made by vex_test: the test
# framework, the standard library and the Qt headers that nearly every test
# parses were most of each test's compile. Two carriers compile them once,
# with the tests' own flags: vex_test_pch (tests/support/precompiled_qt_test_headers.h)
# for the tests that link Qt, vex_test_pch_plain (precompiled_test_headers.h)
# for the others; every test reuses one of them. The header is only ever a
# shortcut: each test still includes what it uses, and
# -DVEX_PRECOMPILED_HEADERS=OFF checks that. The tests that link Qt also see
# the include folders and definitions of the Qt modules in the header (compile only, nothing
# more is linked). With ccache, CCACHE_SLOPPINESS must allow precompiled
# headers (the Makefile exports it).
option(VEX_PRECOMPILED_HEADERS "Compile the headers shared by the test programs once" ON)
set_property(GLOBAL PROPERTY VEX_TEST_TARGETS "")

# _vex_links_qt(<out> <target>): TRUE when a Qt module is among the target's
# link libraries, directly or through other targets.
function(_vex_links_qt out target)
  set(_work ${target})
  set(_seen)
  while(_work)
    list(POP_FRONT _work _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${_t})
      continue()
    endif()
    get_target_property(_type ${_t} TYPE)
    set(_libs)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_own ${_t} LINK_LIBRARIES)
      if(_own)
        list(APPEND _libs ${_own})
      endif()
    endif()
    get_target_property(_interface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _libs ${_interface})
    endif()
    foreach(_lib IN LISTS _libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _lib "${_lib}")
      if(NOT _lib MATCHES "^\\$<")
        list(APPEND _work ${_lib})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# _vex_test_pch_carrier(<name> <header> libs...): an executable that only
# compiles the header, with the flags of a test linking the same libraries.
function(_vex_test_pch_carrier name header)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/support/precompiled_test_headers.cpp)
  target_compile_options(${name} PRIVATE ${VEX_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/${header})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# vex_precompile_test_headers(): called once, after every target is defined.
function(vex_precompile_test_headers)
  if(NOT VEX_PRECOMPILED_HEADERS)
    return()
  endif()
  _vex_test_pch_carrier(vex_test_pch precompiled_qt_test_headers.h Qt6::Widgets)
  _vex_test_pch_carrier(vex_test_pch_plain precompiled_test_headers.h)
  get_property(_tests GLOBAL PROPERTY VEX_TEST_TARGETS)
  foreach(_test IN LISTS _tests)
    _vex_links_qt(_qt ${_test})
    if(_qt)
      foreach(_module IN ITEMS Qt6::Widgets Qt6::Gui Qt6::Core)
        target_include_directories(${_test} SYSTEM PRIVATE $<TARGET_PROPERTY:${_module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${_test} PRIVATE $<TARGET_PROPERTY:${_module},INTERFACE_COMPILE_DEFINITIONS>)
      endforeach()
      target_precompile_headers(${_test} REUSE_FROM vex_test_pch)
    else()
      target_precompile_headers(${_test} REUSE_FROM vex_test_pch_plain)
    endif()
  endforeach()
endfunction()

# _vex_test_sources(<own-var> <shared-targets-var> sources...): splits a test's
# sources into its own files and the object libraries of shared helpers.
function(_vex_test_sources own_var shared_var)
  set(_own)
  set(_shared)
  foreach(_source IN LISTS ARGN)
    get_filename_component(_absolute "${_source}" ABSOLUTE)
    file(RELATIVE_PATH _relative "${CMAKE_SOURCE_DIR}" "${_absolute}")
    if(_relative IN_LIST VEX_SHARED_TEST_SOURCES)
      string(MAKE_C_IDENTIFIER "vex_test_objects_${_relative}" _target)
      if(NOT TARGET ${_target})
        add_library(${_target} OBJECT "${_absolute}")
        target_include_directories(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
        target_compile_options(${_target} PRIVATE ${VEX_TEST_COMPILE_OPTIONS})
        target_link_libraries(${_target} PRIVATE Qt6::Gui GTest::gtest)
      endif()
      list(APPEND _shared ${_target})
    else()
      list(APPEND _own "${_source}")
    endif()
  endforeach()
  set(${own_var} ${_own} PARENT_SCOPE)
  set(${shared_var} ${_shared} PARENT_SCOPE)
endfunction()

# _vex_test_suites(<out> sources...): the test suites the sources define
# (TEST, TEST_F, TEST_P, TYPED_TEST, TYPED_TEST_P), each once.
function(_vex_test_suites out)
  set(_suites)
  foreach(_source IN LISTS ARGN)
    get_filename_component(_absolute "${_source}" ABSOLUTE)
    if(NOT EXISTS "${_absolute}" OR NOT _absolute MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    file(STRINGS "${_absolute}" _lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND _suites ${CMAKE_MATCH_2})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  set(${out} ${_suites} PARENT_SCOPE)
endfunction()

# _vex_test_runs_alone(<out> sources...): TRUE when a source brings its own
# main() or registers a global test environment: set-up that every test of a
# shared program would get.
function(_vex_test_runs_alone out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(_source IN LISTS ARGN)
    get_filename_component(_absolute "${_source}" ABSOLUTE)
    if(NOT EXISTS "${_absolute}")
      continue()
    endif()
    file(STRINGS "${_absolute}" _hits REGEX "^[ \t]*int[ \t]+main[ \t]*\\(|AddGlobalTestEnvironment" LIMIT_COUNT 1)
    if(_hits)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# vex_test(<name> SOURCES ... [LIBS ...] [ENV plain|offscreen|display]
#          [TIMEOUT s] [LABELS ...])
#   plain     - no display at all
#   offscreen - Qt widgets on the offscreen platform
#   display   - a private Xvfb server and a private D-Bus session, started by
#               scripts/with-display around the test binary
#
# The tests of one folder that share their helpers are linked into one test
# program (each link against Qt and the libraries costs more than many of the
# tests' own compiles). <name> is the object library of the test's own sources
# (target_compile_definitions and add_dependencies on it work as on a
# program), and the CTest entry <name> runs the folder's program with a
# --gtest_filter of the suites its sources define, so each case still runs
# once, in a process of its own per entry. A test whose sources bring their own
# main() or a global test environment gets a program of its own. Two tests of
# one program may not share a suite name, and a test must define a suite:
# either fails the configure. vex_test_command(<out> <name>) gives the command
# that runs <name>'s cases, for a second CTest entry of the same test.
function(vex_test name)
  cmake_parse_arguments(A "" "ENV;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_ENV)
    set(A_ENV plain)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  _vex_test_sources(_own_sources _shared_objects ${A_SOURCES})
  _vex_test_suites(_suites ${_own_sources})
  if(NOT _suites)
    message(SEND_ERROR "vex_test(${name}): its sources define no test suite (TEST, TEST_F, TEST_P, TYPED_TEST)")
  endif()
  # The program: one per folder and set of shared helpers.
  _vex_test_runs_alone(_alone ${_own_sources})
  file(RELATIVE_PATH _folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_LIST_DIR}")
  string(MAKE_C_IDENTIFIER "${_folder}" _folder_id)
  if(_alone)
    set(_key "${name}")
  else()
    list(SORT _shared_objects)
    string(JOIN "+" _key "${_folder}" ${_shared_objects})
  endif()
  get_property(_keys GLOBAL PROPERTY VEX_TEST_PROGRAM_KEYS)
  list(FIND _keys "${_key}" _index)
  if(_index EQUAL -1)
    list(LENGTH _keys _index)
    set_property(GLOBAL APPEND PROPERTY VEX_TEST_PROGRAM_KEYS "${_key}")
    if(_alone)
      set(_program "${name}_program")
    else()
      string(REGEX REPLACE "^tests_" "" _program "${_folder_id}_tests")
      get_property(_programs GLOBAL PROPERTY VEX_TEST_PROGRAMS)
      set(_base ${_program})
      set(_suffix 1)
      while(_program IN_LIST _programs)
        math(EXPR _suffix "${_suffix} + 1")
        set(_program "${_base}_${_suffix}")
      endwhile()
    endif()
    set_property(GLOBAL PROPERTY VEX_TEST_PROGRAM_${_index} ${_program})
    set_property(GLOBAL APPEND PROPERTY VEX_TEST_PROGRAMS ${_program})
    set_property(GLOBAL PROPERTY VEX_TEST_PROGRAM_SHARED_${_program} ${_shared_objects})
    set_property(GLOBAL PROPERTY VEX_TEST_PROGRAM_ALONE_${_program} ${_alone})
  endif()
  get_property(_program GLOBAL PROPERTY VEX_TEST_PROGRAM_${_index})
  get_property(_members GLOBAL PROPERTY VEX_TEST_PROGRAM_MEMBERS_${_program})
  foreach(_member IN LISTS _members)
    get_property(_taken GLOBAL PROPERTY VEX_TEST_SUITES_${_member})
    foreach(_suite IN LISTS _suites)
      if(_suite IN_LIST _taken)
        message(SEND_ERROR "vex_test(${name}): suite ${_suite} is also defined by ${_member}, linked into the same test program ${_program}; rename one of them")
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VEX_TEST_PROGRAM_MEMBERS_${_program} ${name})

  # A helper source (one without suites) that an earlier test of the same
  # program lists is linked once, from that test's objects.
  get_property(_program_sources GLOBAL PROPERTY VEX_TEST_PROGRAM_SOURCES_${_program})
  set(_compiled)
  foreach(_source IN LISTS _own_sources)
    get_filename_component(_absolute "${_source}" ABSOLUTE)
    _vex_test_suites(_source_suites ${_source})
    if(NOT _source_suites AND _absolute IN_LIST _program_sources)
      continue()
    endif()
    list(APPEND _compiled ${_source})
    set_property(GLOBAL APPEND PROPERTY VEX_TEST_PROGRAM_SOURCES_${_program} "${_absolute}")
  endforeach()
  add_library(${name} OBJECT ${_compiled})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${VEX_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PUBLIC ${A_LIBS} GTest::gtest GTest::gmock)
  set_property(GLOBAL APPEND PROPERTY VEX_TEST_TARGETS ${name})
  set_property(GLOBAL PROPERTY VEX_TEST_SUITES_${name} ${_suites})
  set_target_properties(${name} PROPERTIES VEX_TEST_PROGRAM ${_program})

  vex_test_command(_command ${name})
  if(A_ENV STREQUAL "display")
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display ${_command})
  else()
    add_test(NAME ${name} COMMAND ${_command})
  endif()
  set(_env "QT_QPA_PLATFORM=offscreen")
  if(A_ENV STREQUAL "display")
    set(_env "QT_QPA_PLATFORM=xcb")
  elseif(A_ENV STREQUAL "plain")
    set(_env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${_env};VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS "${A_ENV};${A_LABELS}")
endfunction()

# _vex_test_filter(<out> suites...): a --gtest_filter value that selects every
# case of the suites: plain and fixture suites (Suite.Case), typed ones
# (Suite/0.Case) and instantiated parameterised ones (Prefix/Suite.Case/0).
function(_vex_test_filter out)
  set(_patterns)
  foreach(_suite IN LISTS ARGN)
    list(APPEND _patterns "${_suite}.*" "${_suite}/*" "*/${_suite}.*" "*/${_suite}/*")
  endforeach()
  string(JOIN ":" _filter ${_patterns})
  set(${out} "${_filter}" PARENT_SCOPE)
endfunction()

# vex_test_command(<out> <name>): the program and arguments that run the cases
# of the test <name> made by vex_test.
function(vex_test_command out name)
  get_target_property(_program ${name} VEX_TEST_PROGRAM)
  get_property(_alone GLOBAL PROPERTY VEX_TEST_PROGRAM_ALONE_${_program})
  set(_command "$<TARGET_FILE:${_program}>")
  if(NOT _alone)
    get_property(_suites GLOBAL PROPERTY VEX_TEST_SUITES_${name})
    _vex_test_filter(_filter ${_suites})
    list(APPEND _command "--gtest_filter=${_filter}")
  endif()
  set(${out} ${_command} PARENT_SCOPE)
endfunction()

# vex_link_test_programs(): called once, after every vex_test. Links each test
# program from its tests' objects, and checks after each link that every suite
# the program lists belongs to exactly one of its tests, so that no case is
# left out of the CTest entries or run twice.
function(vex_link_test_programs)
  get_property(_programs GLOBAL PROPERTY VEX_TEST_PROGRAMS)
  foreach(_program IN LISTS _programs)
    get_property(_members GLOBAL PROPERTY VEX_TEST_PROGRAM_MEMBERS_${_program})
    get_property(_shared GLOBAL PROPERTY VEX_TEST_PROGRAM_SHARED_${_program})
    get_property(_alone GLOBAL PROPERTY VEX_TEST_PROGRAM_ALONE_${_program})
    add_executable(${_program})
    # Only the tests' own objects declare meta-objects, and they are moc'ed there.
    set_target_properties(${_program} PROPERTIES AUTOMOC OFF)
    if(_alone)
      target_link_libraries(${_program} PRIVATE ${_members} ${_shared} GTest::gtest GTest::gtest_main GTest::gmock)
      continue()
    endif()
    if(NOT TARGET vex_test_main)
      add_library(vex_test_main OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/support/test_main.cpp)
      target_compile_options(vex_test_main PRIVATE ${VEX_TEST_COMPILE_OPTIONS})
      target_link_libraries(vex_test_main PRIVATE GTest::gtest GTest::gmock)
      set_target_properties(vex_test_main PROPERTIES AUTOMOC OFF)
    endif()
    target_link_libraries(${_program} PRIVATE ${_members} ${_shared} vex_test_main GTest::gtest GTest::gmock)
    set(_owners)
    foreach(_member IN LISTS _members)
      get_property(_suites GLOBAL PROPERTY VEX_TEST_SUITES_${_member})
      string(JOIN "," _suite_list ${_suites})
      list(APPEND _owners "${_member}=${_suite_list}")
    endforeach()
    string(JOIN "|" _owners_arg ${_owners})
    add_custom_command(TARGET ${_program} POST_BUILD
      COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${_program}>" "-DOWNERS=${_owners_arg}"
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VexmoraCheckTestProgram.cmake
      VERBATIM)
  endforeach()
endfunction()

# vex_bench(<name> SOURCES ... [LIBS ...]): a benchmark program under bench/,
# built with the project and run by hand (never by CTest).
function(vex_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()
