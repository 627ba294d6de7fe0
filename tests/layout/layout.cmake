# The shape of src/ that the style guide asks for, checked on every test run.
add_test(NAME layout_include_floors
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_include_floors.sh ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(layout_include_floors PROPERTIES TIMEOUT 120 LABELS "plain;layout")
add_test(NAME layout_x11_confined
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_x11_confined.sh ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(layout_x11_confined PROPERTIES TIMEOUT 120 LABELS "plain;layout")

# The checks themselves, on small trees under fixtures/: a clean tree passes
# both, and each planted fault fails its check with the line that names it.
foreach(_check include_floors x11_confined)
  add_test(NAME layout_${_check}_fixture_clean
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_${_check}.sh ${CMAKE_CURRENT_LIST_DIR}/fixtures/clean/src)
  set_tests_properties(layout_${_check}_fixture_clean PROPERTIES TIMEOUT 60 LABELS "plain;layout")
endforeach()
# fixture | check | what its report must say
set(_vex_layout_planted
  "angle_upward|include_floors|platform/base/log.h:2: includes \"capture/grab/grab_source.h\" from the floor of capture, above platform"
  "relative_upward|include_floors|platform/base/log.cpp:1: includes \"capture/grab/grab_source.h\" from the floor of capture, above platform"
  "subfolder_upward|include_floors|capture/grab/grab_source.h:2: includes \"capture/overlay/overlay_view.h\" from the floor of capture/overlay, above capture/grab"
  "relative_subfolder_upward|include_floors|capture/grab/grab_source.cpp:1: includes \"capture/overlay/overlay_view.h\" from the floor of capture/overlay, above capture/grab"
  "unranked_subfolder|include_floors|src/capture/newpart: this sub-folder has no floor yet"
  "angle_x11_header|x11_confined|src/capture/grab/grab_source.cpp:1: the X11 backend's header outside the platform layer"
  "relative_x11_header|x11_confined|src/capture/grab/grab_source.cpp:1: the X11 backend's header outside the platform layer"
  "cmake_module_xcb|x11_confined|src/capture/grab/grab.cmake:1: an X library linked outside src/platform/x11/"
  "cmake_target_xcb|x11_confined|src/capture/grab/grab.cmake:1: an X library linked outside src/platform/x11/"
  "cmake_pkgconfig_xcb|x11_confined|src/platform/input/keys.cmake:2: an X library linked outside src/platform/x11/"
  "cmake_flag_x11|x11_confined|src/capture/grab/CMakeLists.txt:1: an X library linked outside src/platform/x11/"
)
foreach(_case IN LISTS _vex_layout_planted)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _fixture)
  list(GET _parts 1 _check)
  list(GET _parts 2 _expected)
  add_test(NAME layout_${_check}_fixture_${_fixture}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/expect_failure.sh "${_expected}"
            ${CMAKE_CURRENT_LIST_DIR}/check_${_check}.sh ${CMAKE_CURRENT_LIST_DIR}/fixtures/${_fixture}/src)
  set_tests_properties(layout_${_check}_fixture_${_fixture} PROPERTIES TIMEOUT 60 LABELS "plain;layout")
endforeach()
