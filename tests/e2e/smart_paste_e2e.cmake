# Smart paste and the pin of selected text, for real: the vexmora binary on a
# private Xvfb and D-Bus session with the accessibility bus on, without a
# window manager and under openbox, with an accessible application of the
# test's own (a text field, or a file manager's window).
add_executable(e2e_accessible_window ${CMAKE_CURRENT_LIST_DIR}/accessible_window.cpp)
target_link_libraries(e2e_accessible_window PRIVATE Qt6::Widgets)
foreach(_test e2e_smart_paste_test e2e_selection_pin_test)
  if(_test STREQUAL e2e_smart_paste_test)
    set(_source smart_paste_e2e_test.cpp)
  else()
    set(_source selection_pin_e2e_test.cpp)
  endif()
  vex_test(${_test}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_source} ${CMAKE_CURRENT_LIST_DIR}/clipboard_owner.cpp
    LIBS vex_e2e_harness vex_platform_atspi
    ENV display
    TIMEOUT 300
  )
  target_compile_definitions(${_test} PRIVATE ACCESSIBLE_WINDOW="$<TARGET_FILE:e2e_accessible_window>")
  add_dependencies(${_test} e2e_accessible_window)
endforeach()
