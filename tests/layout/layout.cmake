# The shape of src/ that the style guide asks for, checked on every test run.
add_test(NAME layout_include_floors
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_include_floors.sh ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(layout_include_floors PROPERTIES TIMEOUT 120 LABELS "plain;layout")
add_test(NAME layout_x11_confined
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_x11_confined.sh ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(layout_x11_confined PROPERTIES TIMEOUT 120 LABELS "plain;layout")
