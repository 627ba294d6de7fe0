# Helpers shared by every folder's CMakeLists.txt.

set(VEX_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# Each library compiles its sources in unity batches: most of a file's compile
# time is spent parsing the Qt and standard headers it shares with its
# neighbours, and a batch parses them once. -DVEX_UNITY_BUILD=OFF compiles every
# file on its own (to check that each includes what it uses).
option(VEX_UNITY_BUILD "Compile each library in batches of source files" ON)
set(VEX_UNITY_BATCH_SIZE 8 CACHE STRING "Source files of a library per unity batch")
# The test sources of one shared test program: 0 puts them all into one batch,
# which also makes two of them defining the same class a compile error.
set(VEX_TEST_UNITY_BATCH_SIZE 0 CACHE STRING "Test sources of a shared test program per unity batch (0: all)")
set(VEX_TEST_UNITY_SPLIT_ABOVE 40 CACHE STRING "With a batch size of 0, a test program of more sources than this compiles in two batches")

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
# when a source is made by the build (it cannot be read before the build).
function(_vex_declares_meta_objects out)
  set(${out} TRUE PARENT_SCOPE)
  foreach(_source IN LISTS ARGN)
    if(_source MATCHES "^\\$<")
      continue()  # another target's objects
    endif()
    get_filename_component(_absolute "${_source}" ABSOLUTE)
    # A file the build makes is not read even when an earlier build left it:
    # whether it was there would decide the target's objects, and a tree
    # configured afresh would link another program than one configured again.
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${_absolute}" NORMALIZE _generated)
    if(_generated OR NOT EXISTS "${_absolute}")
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

# -pthread everywhere (the GLib-based libraries pass it on to those that link
# them anyway, and it defines _REENTRANT), so that every library means the
# same by the precompiled header below.
set(VEX_LIBRARY_COMPILE_OPTIONS ${VEX_WARNINGS} -pthread)

# vex_library(<name> SOURCES ... [LIBS ...]): one static library per subsystem.
function(vex_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VEX_LIBRARY_COMPILE_OPTIONS})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VEX_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${VEX_UNITY_BATCH_SIZE})
  set_property(GLOBAL APPEND PROPERTY VEX_LIBRARY_TARGETS ${name})
endfunction()

# A precompiled header for the libraries made by vex_library that link Qt's
# Gui module (directly or through other libraries): the standard, QtCore and
# QtGui headers in cmake/precompiled_library_headers.h were most of such a
# batch's compile. Loading the header costs a few seconds of every compile
# too: for the Qt-free libraries and those linking QtCore alone it cost more
# than it saved, so they go without. GCC uses a precompiled header only where
# the compile defines every macro that the header's own compile had on its
# command line (more are fine where the header never names them, and no Qt
# header names a module's QT_<MODULE>_LIB): one carrier, vex_library_pch,
# compiles it with the flags of a library linking Qt6::Gui, and the libraries
# that link Widgets or other modules as well reuse it. With -Winvalid-pch
# (which CMake adds) a compile that could not use it says why. A library whose
# sources include GLib's headers goes without: those name members `signals`,
# which Qt's keywords would rewrite had Qt come first. So does one that links
# OpenMP (Tesseract brings -fopenmp, which defines _OPENMP, a macro the
# standard headers test). Called once, after every library is defined.
function(vex_precompile_library_headers)
  if(NOT VEX_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(_libraries GLOBAL PROPERTY VEX_LIBRARY_TARGETS)
  foreach(_library IN LISTS _libraries)
    _vex_link_closure(_closure ${_library})
    if(NOT "Qt6::Gui" IN_LIST _closure)
      continue()
    endif()
    get_target_property(_sources ${_library} SOURCES)
    # GLib's headers, or those of a library built on it.
    _vex_sources_match(_glib "#include[ \t]+<(glib|gio|gobject|libsecret|atspi)[-/.]" ${_sources})
    _vex_brings_openmp(_openmp ${_closure})
    if(_glib OR _openmp)
      continue()
    endif()
    if(NOT TARGET vex_library_pch)
      add_library(vex_library_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/precompiled_library_headers.cpp)
      target_compile_options(vex_library_pch PRIVATE ${VEX_LIBRARY_COMPILE_OPTIONS})
      target_link_libraries(vex_library_pch PRIVATE Qt6::Gui)
      target_precompile_headers(vex_library_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/precompiled_library_headers.h)
      set_target_properties(vex_library_pch PROPERTIES AUTOMOC OFF)
    endif()
    target_precompile_headers(${_library} REUSE_FROM vex_library_pch)
  endforeach()
endfunction()

# _vex_brings_openmp(<out> targets...): TRUE when a target asks its users to
# compile with -fopenmp.
function(_vex_brings_openmp out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(_target IN LISTS ARGN)
    if(TARGET ${_target})
      get_target_property(_options ${_target} INTERFACE_COMPILE_OPTIONS)
      if(_options MATCHES "-fopenmp")
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# _vex_sources_match(<out> <regex> sources...): TRUE when a line of a source
# matches the regular expression.
function(_vex_sources_match out regex)
  set(${out} FALSE PARENT_SCOPE)
  foreach(_source IN LISTS ARGN)
    get_filename_component(_absolute "${_source}" ABSOLUTE)
    if(NOT EXISTS "${_absolute}")
      continue()
    endif()
    file(STRINGS "${_absolute}" _hits REGEX "${regex}" LIMIT_COUNT 1)
    if(_hits)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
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
# -Og compiles it in about a fifth less processor time than -O1 (and well
# under half that of -O2) and still optimises enough for the fortified library
# calls; the code under test keeps its own flags.
# -pthread everywhere (the test framework needs it anyway), so that every test
# means the same by the precompiled headers below.
set(VEX_TEST_COMPILE_OPTIONS ${VEX_WARNINGS} -Og -pthread)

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
option(VEX_PRECOMPILED_HEADERS "Compile the headers shared by the test programs, and those shared by the libraries, once" ON)
set_property(GLOBAL PROPERTY VEX_TEST_TARGETS "")

# _vex_links_qt(<out> <target>): TRUE when a Qt module is among the target's
# link libraries, directly or through other targets.
function(_vex_links_qt out target)
  _vex_link_closure(_libraries ${target})
  set(${out} FALSE PARENT_SCOPE)
  foreach(_library IN LISTS _libraries)
    if(_library MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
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

# vex_shared_test_objects(<out> <source>): the object library of one of the
# VEX_SHARED_TEST_SOURCES, made at the first call.
function(vex_shared_test_objects out source)
  get_filename_component(_absolute "${source}" ABSOLUTE)
  file(RELATIVE_PATH _relative "${CMAKE_SOURCE_DIR}" "${_absolute}")
  if(NOT _relative IN_LIST VEX_SHARED_TEST_SOURCES)
    message(FATAL_ERROR "vex_shared_test_objects: ${_relative} is not among VEX_SHARED_TEST_SOURCES")
  endif()
  string(MAKE_C_IDENTIFIER "vex_test_objects_${_relative}" _target)
  if(NOT TARGET ${_target})
    add_library(${_target} OBJECT "${_absolute}")
    target_include_directories(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_compile_options(${_target} PRIVATE ${VEX_TEST_COMPILE_OPTIONS})
    target_link_libraries(${_target} PRIVATE Qt6::Gui GTest::gtest)
  endif()
  set(${out} ${_target} PARENT_SCOPE)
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
      vex_shared_test_objects(_target ${_absolute})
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
  _vex_sources_match(_alone "^[ \t]*int[ \t]+main[ \t]*\\(|AddGlobalTestEnvironment" ${ARGN})
  set(${out} ${_alone} PARENT_SCOPE)
endfunction()

# vex_test(<name> SOURCES ... [LIBS ...] [ENV plain|offscreen|display]
#          [TIMEOUT s] [LABELS ...])
#   plain     - no display at all
#   offscreen - Qt widgets on the offscreen platform
#   display   - a private Xvfb server and a private D-Bus session, started by
#               scripts/with-display around the test binary
#
# The tests of one folder that build alike - the same compile definitions,
# options, include folders and shared helpers - are linked as one test program
# (each compiler run and each link against Qt and the libraries costs more
# than many tests' own compiles); tests that link different libraries share it
# as long as no two builds of one symbol meet in its link (see
# vex_link_test_programs). <name> is an object library that holds the
# test's build settings: target_compile_definitions, target_link_libraries and
# add_dependencies on it work as on a program, and decide which tests build
# alike. The CTest entry <name> runs its program with a --gtest_filter of the
# suites its own sources define, so each case still runs once, in a process of
# its own per entry; a GTEST_FILTER in the entry's environment narrows it. A
# test whose sources bring their own main() or a global test environment stays
# a program of its own, named <name>. A test must define a suite (the configure
# fails otherwise), and two tests of one program never share a suite name.
# vex_test_command(<out> <name>) gives the command that runs <name>'s cases,
# for a second CTest entry of the same test.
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
  _vex_test_runs_alone(_alone ${_own_sources})
  if(_alone)
    add_executable(${name} ${_own_sources})
    target_link_libraries(${name} PRIVATE ${_shared_objects} ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    set_property(GLOBAL APPEND PROPERTY VEX_TEST_TARGETS ${name})
  else()
    add_library(${name} OBJECT ${_own_sources})
    target_link_libraries(${name} PUBLIC ${A_LIBS} GTest::gtest GTest::gmock)
    _vex_test_filter(_filter ${_suites})
    set_target_properties(${name} PROPERTIES VEX_TEST_FOLDER "${CMAKE_CURRENT_LIST_DIR}"
      VEX_TEST_SHARED "${_shared_objects}" VEX_TEST_SUITES "${_suites}" VEX_TEST_FILTER "${_filter}")
    set_property(GLOBAL APPEND PROPERTY VEX_TEST_MEMBERS ${name})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${VEX_TEST_COMPILE_OPTIONS})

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
  # A program whose cases could not all run on this machine (a tmpfs without
  # the rights to mount it) exits 77: CTest reports the entry skipped
  # (tests/support/cannot_run_here.h).
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${_env};VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS "${A_ENV};${A_LABELS}"
    SKIP_RETURN_CODE 77)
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
# of the test <name> made by vex_test. The program of a shared test is chosen
# by vex_link_test_programs(), after every test is declared.
function(vex_test_command out name)
  get_target_property(_type ${name} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    set(${out} "$<TARGET_FILE:${name}>" PARENT_SCOPE)
  else()
    get_target_property(_filter ${name} VEX_TEST_FILTER)
    set(${out} "$<TARGET_FILE:$<TARGET_PROPERTY:${name},VEX_TEST_PROGRAM>>" "--gtest_filter=${_filter}" PARENT_SCOPE)
  endif()
endfunction()

# vex_test_more_cases(<name> <test> FILTER <gtest filter> [ENVIRONMENT var=value...]
#                     [TIMEOUT s]): a further CTest entry <name> that runs those
# of <test>'s cases that the filter picks, with <test>'s environment (its own
# GTEST_FILTER replaced, ENVIRONMENT added), labels, timeout and display. The
# filters of <test> and its further entries must part its cases so that each
# runs exactly once: a case that loads every core, say, in an entry that runs
# alone, and the others in one that runs beside other tests.
function(vex_test_more_cases name test)
  cmake_parse_arguments(A "" "FILTER;TIMEOUT" "ENVIRONMENT" ${ARGN})
  vex_test_command(_command ${test})
  get_test_property(${test} LABELS _labels)
  if("display" IN_LIST _labels)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display ${_command})
  else()
    add_test(NAME ${name} COMMAND ${_command})
  endif()
  get_test_property(${test} ENVIRONMENT _inherited)
  set(_environment)
  foreach(_variable IN LISTS _inherited)
    if(NOT _variable MATCHES "^GTEST_FILTER=")
      list(APPEND _environment "${_variable}")
    endif()
  endforeach()
  list(APPEND _environment ${A_ENVIRONMENT} "GTEST_FILTER=${A_FILTER}")
  if(NOT A_TIMEOUT)
    get_test_property(${test} TIMEOUT A_TIMEOUT)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${_labels}" ENVIRONMENT "${_environment}"
    SKIP_RETURN_CODE 77)
endfunction()

# The build settings of a shared test that decide, with the libraries it
# links, which tests build alike.
set(_VEX_TEST_BUILD_PROPERTIES COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES
  COMPILE_FEATURES PRECOMPILE_HEADERS VEX_TEST_SHARED VEX_TEST_FOLDER)

# _vex_link_closure(<out> <target>): every library the target links, directly
# or through other targets, sorted. Two tests with the same closure put exactly
# the same libraries into a link, whichever of them each names itself. Asked
# for hundreds of targets once every target is defined: what each library
# reaches is found once (_vex_link_reach) and reused.
function(_vex_link_closure out target)
  get_target_property(_direct ${target} LINK_LIBRARIES)
  set(_seen)
  if(_direct)
    set_property(GLOBAL PROPERTY VEX_LINK_REACH_CYCLE FALSE)
    set_property(GLOBAL PROPERTY VEX_LINK_REACH_FOUND "")
    _vex_reach_of_links(_seen ${_direct})
    get_property(_cycle GLOBAL PROPERTY VEX_LINK_REACH_CYCLE)
    if(_cycle)
      # Libraries that link each other: what a library on the circle reaches
      # depends on where the walk entered it. Forget those answers and walk
      # the target's links one by one.
      get_property(_found GLOBAL PROPERTY VEX_LINK_REACH_FOUND)
      foreach(_t IN LISTS _found)
        set_property(GLOBAL PROPERTY VEX_LINK_REACH_KNOWN_${_t} FALSE)
      endforeach()
      _vex_link_walk(_seen ${target})
    endif()
  endif()
  list(REMOVE_DUPLICATES _seen)
  list(SORT _seen)
  set(${out} "${_seen}" PARENT_SCOPE)
endfunction()

# _vex_own_links(<out> <target>): the target's own link libraries (none for
# an interface library) and its interface link libraries, as written.
function(_vex_own_links out target)
  get_target_property(_type ${target} TYPE)
  set(_libs)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_own ${target} LINK_LIBRARIES)
    if(_own)
      list(APPEND _libs ${_own})
    endif()
  endif()
  get_target_property(_interface ${target} INTERFACE_LINK_LIBRARIES)
  if(_interface)
    list(APPEND _libs ${_interface})
  endif()
  set(${out} "${_libs}" PARENT_SCOPE)
endfunction()

# _vex_reach_of_links(<out> links...): each link (a LINK_ONLY wrapper taken
# off) followed by everything it reaches, in order, with repeats.
function(_vex_reach_of_links out)
  set(_reach)
  foreach(_t IN LISTS ARGN)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    list(APPEND _reach "${_t}")
    if(TARGET "${_t}")
      _vex_link_reach(_further "${_t}")
      list(APPEND _reach ${_further})
    endif()
  endforeach()
  set(${out} "${_reach}" PARENT_SCOPE)
endfunction()

# _vex_link_reach(<out> <library>): every item the library's own and
# interface link libraries reach, unsorted, each once; remembered per library.
function(_vex_link_reach out target)
  get_property(_known GLOBAL PROPERTY VEX_LINK_REACH_KNOWN_${target})
  if(_known STREQUAL "TRUE")
    get_property(_reach GLOBAL PROPERTY VEX_LINK_REACH_${target})
    set(${out} "${_reach}" PARENT_SCOPE)
    return()
  elseif(_known STREQUAL "WALKING")
    set_property(GLOBAL PROPERTY VEX_LINK_REACH_CYCLE TRUE)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY VEX_LINK_REACH_KNOWN_${target} WALKING)
  _vex_own_links(_libs ${target})
  _vex_reach_of_links(_reach ${_libs})
  list(REMOVE_DUPLICATES _reach)
  set_property(GLOBAL PROPERTY VEX_LINK_REACH_${target} "${_reach}")
  set_property(GLOBAL PROPERTY VEX_LINK_REACH_KNOWN_${target} TRUE)
  set_property(GLOBAL APPEND PROPERTY VEX_LINK_REACH_FOUND ${target})
  set(${out} "${_reach}" PARENT_SCOPE)
endfunction()

# _vex_link_walk(<out> <target>): the closure of _vex_link_closure, found by
# walking every link of every library reached, for links that form a circle.
function(_vex_link_walk out target)
  set(_work)
  get_target_property(_direct ${target} LINK_LIBRARIES)
  if(_direct)
    set(_work ${_direct})
  endif()
  set(_seen)
  while(_work)
    list(POP_FRONT _work _t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen "${_t}")
    if(NOT TARGET "${_t}")
      continue()
    endif()
    _vex_own_links(_libs ${_t})
    list(APPEND _work ${_libs})
  endwhile()
  set(${out} "${_seen}" PARENT_SCOPE)
endfunction()

# _vex_text_definitions(<texts-out> <others-out> definitions...): parts
# compile definitions into those whose value is a text (NAME="...") and the
# others.
function(_vex_text_definitions texts_out others_out)
  set(_texts)
  set(_others)
  foreach(_definition IN LISTS ARGN)
    if(_definition MATCHES "^[A-Za-z_][A-Za-z0-9_]*=\".*\"$")
      list(APPEND _texts "${_definition}")
    else()
      list(APPEND _others "${_definition}")
    endif()
  endforeach()
  set(${texts_out} "${_texts}" PARENT_SCOPE)
  set(${others_out} "${_others}" PARENT_SCOPE)
endfunction()

# _vex_text_definitions_agree(<out> <texts-a> <texts-b>): FALSE when the two
# lists give one name different values.
function(_vex_text_definitions_agree out texts_a texts_b)
  set(${out} TRUE PARENT_SCOPE)
  foreach(_a IN LISTS texts_a)
    string(REGEX REPLACE "=.*$" "" _name "${_a}")
    foreach(_b IN LISTS texts_b)
      if(_b MATCHES "^${_name}=" AND NOT _b STREQUAL _a)
        set(${out} FALSE PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
endfunction()

# _vex_group_takes_a_suite_of(<out> <group> suites...): whether the test
# program group already holds one of the suites (two tests of one suite
# cannot share a program: each entry runs its own suites).
function(_vex_group_takes_a_suite_of out group)
  get_property(_taken GLOBAL PROPERTY VEX_TEST_GROUP_SUITES_${group})
  set(_clash FALSE)
  foreach(_suite IN LISTS ARGN)
    if(_suite IN_LIST _taken)
      set(_clash TRUE)
    endif()
  endforeach()
  set(${out} ${_clash} PARENT_SCOPE)
endfunction()

# _vex_unwrapped_test_sources(<out> sources...): the sources among those that
# define test cases which do not keep their code in a namespace named after the
# file (`namespace <file stem> {` ... `}  // namespace <file stem>`).
function(_vex_unwrapped_test_sources out)
  set(_unwrapped)
  foreach(_source IN LISTS ARGN)
    if(NOT _source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(_absolute "${_source}" ABSOLUTE)
    get_filename_component(_stem "${_absolute}" NAME_WLE)
    if(NOT EXISTS "${_absolute}")
      continue()
    endif()
    file(STRINGS "${_absolute}" _lines
      REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(|^namespace ${_stem} {|^}  // namespace ${_stem}$")
    set(_opens FALSE)
    set(_closes FALSE)
    set(_cases FALSE)
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^namespace ")
        set(_opens TRUE)
      elseif(_line MATCHES "^}  // namespace ")
        set(_closes TRUE)
      else()
        set(_cases TRUE)
      endif()
    endforeach()
    if(_cases AND NOT (_opens AND _closes))
      list(APPEND _unwrapped "${_absolute}")
    endif()
  endforeach()
  set(${out} ${_unwrapped} PARENT_SCOPE)
endfunction()

# _vex_check_test_namespaces(<test> <program> sources...): each source of the
# test that defines test cases keeps its code in a namespace named after the
# file (`namespace <file stem> {` ... `}  // namespace <file stem>`), as the
# program compiles its tests' sources in one batch, where the helpers that
# many tests name alike (`Case`, `cases`, `check`) would otherwise meet. The
# batch itself turns any clash left outside those namespaces into a compile
# error; this check names the file before the first clash happens.
function(_vex_check_test_namespaces test program)
  _vex_unwrapped_test_sources(_unwrapped ${ARGN})
  foreach(_absolute IN LISTS _unwrapped)
    get_filename_component(_stem "${_absolute}" NAME_WLE)
    file(RELATIVE_PATH _relative "${CMAKE_SOURCE_DIR}" "${_absolute}")
    message(SEND_ERROR "vex_test(${test}): ${_relative} shares the program ${program} with other tests; "
      "wrap its code after the includes in `namespace ${_stem} {` ... `}  // namespace ${_stem}`")
  endforeach()
endfunction()

# _vex_library_sources(<out> <target>): the absolute paths of the sources a
# library compiles, read once.
function(_vex_library_sources out target)
  get_property(_known GLOBAL PROPERTY VEX_LIBRARY_SOURCES_KNOWN_${target} SET)
  if(NOT _known)
    set(_absolute_sources)
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY" OR _type STREQUAL "OBJECT_LIBRARY" OR _type STREQUAL "SHARED_LIBRARY")
      get_target_property(_sources ${target} SOURCES)
      get_target_property(_dir ${target} SOURCE_DIR)
      foreach(_source IN LISTS _sources)
        if(_source MATCHES "^\\$<" OR NOT _source MATCHES "\\.(c|cc|cpp|cxx)$")
          continue()
        endif()
        get_filename_component(_path "${_source}" ABSOLUTE BASE_DIR "${_dir}")
        list(APPEND _absolute_sources "${_path}")
      endforeach()
    endif()
    set_property(GLOBAL PROPERTY VEX_LIBRARY_SOURCES_KNOWN_${target} TRUE)
    set_property(GLOBAL PROPERTY VEX_LIBRARY_SOURCES_${target} "${_absolute_sources}")
  endif()
  get_property(_sources GLOBAL PROPERTY VEX_LIBRARY_SOURCES_${target})
  set(${out} "${_sources}" PARENT_SCOPE)
endfunction()

# _vex_alternative_libraries(<out> <closure-a> <closure-b>): TRUE when a library
# that only one of the two link closures holds compiles a source that a
# library only the other holds compiles too: two builds of the same code (the
# update anchors with the default and with a release key), of which a link
# holding both would take whichever it meets first.
function(_vex_alternative_libraries out closure_a closure_b)
  set(${out} FALSE PARENT_SCOPE)
  set(_only_a_sources)
  foreach(_library IN LISTS closure_a)
    if(TARGET "${_library}" AND NOT _library IN_LIST closure_b)
      _vex_library_sources(_sources ${_library})
      list(APPEND _only_a_sources ${_sources})
    endif()
  endforeach()
  if(NOT _only_a_sources)
    return()
  endif()
  foreach(_library IN LISTS closure_b)
    if(TARGET "${_library}" AND NOT _library IN_LIST closure_a)
      _vex_library_sources(_sources ${_library})
      foreach(_source IN LISTS _sources)
        if(_source IN_LIST _only_a_sources)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# vex_link_test_programs(): called once, after every vex_test and before
# vex_precompile_test_headers(). Puts the shared tests of one folder that
# build alike into one program (a test whose suite name the program already
# has starts another), moves their sources there, and checks after each link
# that every suite the program lists belongs to exactly one of its tests, so
# that no case is left out of the CTest entries or run twice.
#
# First the tests that link the same libraries make a program each. Then the
# programs of a folder that differ only in the libraries they link join, so
# that each compiler run (which loads the precompiled header and instantiates
# the test framework's templates whatever it compiles) and each link serves
# more tests: the joined program links every library its tests link, which
# gives a test nothing it does not use, as a static library's code enters the
# link only where something refers to it. Programs stay apart where that
# would not hold or would change a compile: a library that only one of them
# links building a source that a library only the other links builds too (two
# builds of the same code: the link would take whichever it meets first), one
# linking Qt and the other not (their precompiled headers differ), one whose
# libraries compile it with OpenMP and the other not, or a test file that does
# not keep its code in its own namespace yet (which a shared batch needs).
# Definitions whose value is a text (the path of a program a test starts, of
# its data) part no programs: the joined program compiles with each of them,
# which changes no other test's code, as the tests use these as values and
# never test them with #if (programs that give one name two values stay apart).
# _vex_depend_at_link(<target> <dependency>...): <target>'s link waits for
# each dependency's file, so that its compiles do not wait for them. A
# dependency without a file of its own (a utility target) orders the whole
# target, as add_dependencies does.
function(_vex_depend_at_link target)
  foreach(_dependency IN LISTS ARGN)
    get_target_property(_type ${_dependency} TYPE)
    if(_type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:${_dependency}>")
    else()
      add_dependencies(${target} ${_dependency})
    endif()
  endforeach()
endfunction()

function(vex_link_test_programs)
  get_property(_tests GLOBAL PROPERTY VEX_TEST_MEMBERS)
  set(_groups)
  foreach(_test IN LISTS _tests)
    _vex_link_closure(_closure ${_test})
    set(_settings "")
    set(_join_settings "")
    foreach(_property IN LISTS _VEX_TEST_BUILD_PROPERTIES)
      get_target_property(_value ${_test} ${_property})
      string(APPEND _settings "${_property}=${_value}\n")
      if(_property STREQUAL "COMPILE_DEFINITIONS")
        _vex_text_definitions(_texts _value ${_value})
        if(NOT _value)
          set(_value "_value-NOTFOUND")  # as a test with no definitions
        endif()
      endif()
      string(APPEND _join_settings "${_property}=${_value}\n")
    endforeach()
    set(_key "${_closure}\n${_settings}")
    get_target_property(_suites ${_test} VEX_TEST_SUITES)
    set(_chosen "")
    foreach(_group IN LISTS _groups)
      get_property(_group_key GLOBAL PROPERTY VEX_TEST_GROUP_KEY_${_group})
      if(NOT _group_key STREQUAL _key)
        continue()
      endif()
      _vex_group_takes_a_suite_of(_clash ${_group} ${_suites})
      if(NOT _clash)
        set(_chosen ${_group})
        break()
      endif()
    endforeach()
    if(_chosen STREQUAL "")
      list(LENGTH _groups _chosen)
      list(APPEND _groups ${_chosen})
      set_property(GLOBAL PROPERTY VEX_TEST_GROUP_KEY_${_chosen} "${_key}")
      _vex_links_qt(_qt ${_test})
      _vex_brings_openmp(_openmp ${_closure})
      set_property(GLOBAL PROPERTY VEX_TEST_GROUP_JOIN_KEY_${_chosen} "${_join_settings}qt=${_qt}\nopenmp=${_openmp}\n")
      set_property(GLOBAL PROPERTY VEX_TEST_GROUP_TEXTS_${_chosen} "${_texts}")
      set_property(GLOBAL PROPERTY VEX_TEST_GROUP_CLOSURE_${_chosen} "${_closure}")
    endif()
    set_property(GLOBAL APPEND PROPERTY VEX_TEST_GROUP_SUITES_${_chosen} ${_suites})
    set_property(GLOBAL APPEND PROPERTY VEX_TEST_GROUP_MEMBERS_${_chosen} ${_test})
    get_target_property(_sources ${_test} SOURCES)
    _vex_unwrapped_test_sources(_unwrapped ${_sources})
    if(_unwrapped)
      set_property(GLOBAL PROPERTY VEX_TEST_GROUP_UNWRAPPED_${_chosen} TRUE)
    endif()
  endforeach()

  # Programs of a folder that differ only in their libraries join.
  set(_joined)
  foreach(_group IN LISTS _groups)
    get_property(_unwrapped GLOBAL PROPERTY VEX_TEST_GROUP_UNWRAPPED_${_group})
    get_property(_join_key GLOBAL PROPERTY VEX_TEST_GROUP_JOIN_KEY_${_group})
    get_property(_closure GLOBAL PROPERTY VEX_TEST_GROUP_CLOSURE_${_group})
    get_property(_suites GLOBAL PROPERTY VEX_TEST_GROUP_SUITES_${_group})
    get_property(_texts GLOBAL PROPERTY VEX_TEST_GROUP_TEXTS_${_group})
    set(_chosen "")
    if(NOT _unwrapped)
      foreach(_target IN LISTS _joined)
        get_property(_target_unwrapped GLOBAL PROPERTY VEX_TEST_GROUP_UNWRAPPED_${_target})
        get_property(_target_key GLOBAL PROPERTY VEX_TEST_GROUP_JOIN_KEY_${_target})
        if(_target_unwrapped OR NOT _target_key STREQUAL _join_key)
          continue()
        endif()
        _vex_group_takes_a_suite_of(_clash ${_target} ${_suites})
        if(_clash)
          continue()
        endif()
        get_property(_target_texts GLOBAL PROPERTY VEX_TEST_GROUP_TEXTS_${_target})
        _vex_text_definitions_agree(_agree "${_target_texts}" "${_texts}")
        if(NOT _agree)
          continue()
        endif()
        get_property(_target_closure GLOBAL PROPERTY VEX_TEST_GROUP_CLOSURE_${_target})
        _vex_alternative_libraries(_alternatives "${_target_closure}" "${_closure}")
        if(NOT _alternatives)
          set(_chosen ${_target})
          break()
        endif()
      endforeach()
    endif()
    if(_chosen STREQUAL "")
      list(APPEND _joined ${_group})
    else()
      get_property(_members GLOBAL PROPERTY VEX_TEST_GROUP_MEMBERS_${_group})
      set_property(GLOBAL APPEND PROPERTY VEX_TEST_GROUP_MEMBERS_${_chosen} ${_members})
      set_property(GLOBAL APPEND PROPERTY VEX_TEST_GROUP_SUITES_${_chosen} ${_suites})
      get_property(_target_closure GLOBAL PROPERTY VEX_TEST_GROUP_CLOSURE_${_chosen})
      list(APPEND _target_closure ${_closure})
      list(REMOVE_DUPLICATES _target_closure)
      set_property(GLOBAL PROPERTY VEX_TEST_GROUP_CLOSURE_${_chosen} "${_target_closure}")
      get_property(_target_texts GLOBAL PROPERTY VEX_TEST_GROUP_TEXTS_${_chosen})
      list(APPEND _target_texts ${_texts})
      list(REMOVE_DUPLICATES _target_texts)
      set_property(GLOBAL PROPERTY VEX_TEST_GROUP_TEXTS_${_chosen} "${_target_texts}")
    endif()
  endforeach()
  set(_groups ${_joined})

  set(_programs)
  foreach(_group IN LISTS _groups)
    get_property(_members GLOBAL PROPERTY VEX_TEST_GROUP_MEMBERS_${_group})
    list(GET _members 0 _first)
    list(LENGTH _members _count)
    if(_count EQUAL 1)
      set(_program ${_first}_program)
    else()
      get_target_property(_folder ${_first} VEX_TEST_FOLDER)
      file(RELATIVE_PATH _folder "${CMAKE_SOURCE_DIR}" "${_folder}")
      string(MAKE_C_IDENTIFIER "${_folder}" _folder_id)
      string(REGEX REPLACE "^tests_" "" _base "${_folder_id}_tests")
      set(_program ${_base})
      set(_suffix 1)
      while(_program IN_LIST _programs OR TARGET ${_program})
        math(EXPR _suffix "${_suffix} + 1")
        set(_program "${_base}_${_suffix}")
      endwhile()
    endif()
    list(APPEND _programs ${_program})

    # The program compiles its tests' sources (each once) with their settings.
    set(_sources)
    set(_dependencies)
    set(_owners)
    foreach(_member IN LISTS _members)
      get_target_property(_member_sources ${_member} SOURCES)
      foreach(_source IN LISTS _member_sources)
        get_filename_component(_absolute "${_source}" ABSOLUTE)
        list(APPEND _sources "${_absolute}")
      endforeach()
      if(_count GREATER 1)
        _vex_check_test_namespaces(${_member} ${_program} ${_member_sources})
      endif()
      get_target_property(_member_dependencies ${_member} MANUALLY_ADDED_DEPENDENCIES)
      if(_member_dependencies)
        list(APPEND _dependencies ${_member_dependencies})
      endif()
      get_target_property(_suites ${_member} VEX_TEST_SUITES)
      string(JOIN "," _suite_list ${_suites})
      list(APPEND _owners "${_member}=${_suite_list}")
      # The test's own target keeps its settings but compiles nothing.
      set_target_properties(${_member} PROPERTIES
        SOURCES "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/support/precompiled_test_headers.h"
        LINKER_LANGUAGE CXX EXCLUDE_FROM_ALL TRUE AUTOMOC OFF VEX_TEST_PROGRAM ${_program})
    endforeach()
    list(REMOVE_DUPLICATES _sources)
    add_executable(${_program} ${_sources})
    foreach(_property IN ITEMS COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES COMPILE_FEATURES)
      get_target_property(_value ${_first} ${_property})
      if(_value)
        set_property(TARGET ${_program} PROPERTY ${_property} "${_value}")
      endif()
    endforeach()
    # The text definitions of every test (the others are the same for all).
    foreach(_member IN LISTS _members)
      get_target_property(_value ${_member} COMPILE_DEFINITIONS)
      _vex_text_definitions(_texts _ignored ${_value})
      foreach(_text IN LISTS _texts)
        get_target_property(_program_definitions ${_program} COMPILE_DEFINITIONS)
        if(NOT _program_definitions OR NOT _text IN_LIST _program_definitions)
          set_property(TARGET ${_program} APPEND PROPERTY COMPILE_DEFINITIONS "${_text}")
        endif()
      endforeach()
    endforeach()
    # Every library that one of its tests links.
    set(_libraries)
    foreach(_member IN LISTS _members)
      get_target_property(_member_libraries ${_member} LINK_LIBRARIES)
      if(_member_libraries)
        list(APPEND _libraries ${_member_libraries})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _libraries)
    get_target_property(_shared ${_first} VEX_TEST_SHARED)
    if(NOT TARGET vex_test_main)
      add_library(vex_test_main OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/support/test_main.cpp)
      target_compile_options(vex_test_main PRIVATE ${VEX_TEST_COMPILE_OPTIONS})
      target_link_libraries(vex_test_main PRIVATE GTest::gtest GTest::gmock)
      target_include_directories(vex_test_main PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests)
      set_target_properties(vex_test_main PROPERTIES AUTOMOC OFF)
    endif()
    target_link_libraries(${_program} PRIVATE ${_shared} ${_libraries} vex_test_main)
    # The programs and files a test runs (the resident, tools of its own) are
    # needed when the test program is linked, not before: its sources compile
    # while they build, and building the program alone still brings them.
    if(_dependencies)
      list(REMOVE_DUPLICATES _dependencies)
      _vex_depend_at_link(${_program} ${_dependencies})
    endif()
    # The program's sources compile as one unity batch (or batches of
    # VEX_TEST_UNITY_BATCH_SIZE): the test framework and Qt headers are parsed
    # once per batch, not once per test. In one batch, two sources that define
    # the same class or function outside an anonymous namespace are a compile
    # error, not a silent merge in the link; each test file keeps its helpers in
    # a namespace of its own so that alike names do not meet.
    # A program of many sources (the end-to-end tests) compiles in two
    # batches: one batch of them is the longest compile of the build, and it
    # starts late, after the libraries it links; two let two cores share it.
    list(LENGTH _sources _source_count)
    set(_batch_size ${VEX_TEST_UNITY_BATCH_SIZE})
    if(_batch_size EQUAL 0 AND _source_count GREATER VEX_TEST_UNITY_SPLIT_ABOVE)
      math(EXPR _batch_size "(${_source_count} + 1) / 2")
    endif()
    if(_source_count GREATER 1)
      set_target_properties(${_program} PROPERTIES UNITY_BUILD ${VEX_UNITY_BUILD}
        UNITY_BUILD_BATCH_SIZE ${_batch_size})
    else()
      set_target_properties(${_program} PROPERTIES UNITY_BUILD OFF)
    endif()
    set_property(GLOBAL APPEND PROPERTY VEX_TEST_TARGETS ${_program})
    string(JOIN "|" _owners_arg ${_owners})
    add_custom_command(TARGET ${_program} POST_BUILD
      COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${_program}>" "-DOWNERS=${_owners_arg}"
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VexmoraCheckTestProgram.cmake
      VERBATIM)
  endforeach()
endfunction()

# vex_module(<target> OUTPUT_NAME <file name> SOURCES ... [LIBS ...]): a module
# the program loads when it first needs it, built beside the program; only its
# entry is exported, and the libraries it links stay its own.
function(vex_module name)
  cmake_parse_arguments(A "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VEX_LIBRARY_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-z,defs)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${A_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# vex_bench(<name> SOURCES ... [LIBS ...]): a benchmark program under bench/,
# run by hand (never by CTest). No test runs one, so they stay out of `all`
# (what `make test` builds); the target `benchmarks` builds them all, and
# `make build` builds it beside `all`.
if(NOT TARGET benchmarks)
  add_custom_target(benchmarks)
endif()
function(vex_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  add_dependencies(benchmarks ${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()
