# How vex_test shares one program among the tests of a folder: what fails the
# configure, the filter each CTest entry runs the shared program with, and the
# one unity batch that makes two definitions of a class in it a compile error.
# (The script has a suffix of its own: every *.cmake here is included as a fragment.)
add_test(NAME build_test_programs_configure_test
  COMMAND ${CMAKE_COMMAND} -DVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DVEX_BINARY_DIR=${CMAKE_BINARY_DIR}
          -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/test_programs_configure
          -P ${CMAKE_CURRENT_LIST_DIR}/test_programs_configure_test.cmake-script)
set_tests_properties(build_test_programs_configure_test PROPERTIES TIMEOUT 120 LABELS "plain")
