# The help window and the update on screen: the vexmora binary on a private
# Xvfb and D-Bus session, without a window manager and under openbox, inside a
# private user and network namespace where the test serves HTTPS on port 443.
add_executable(e2e_update_help_test
  ${CMAKE_CURRENT_LIST_DIR}/update_help_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/https_test_server.cpp)
target_include_directories(e2e_update_help_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(e2e_update_help_test PRIVATE ${VEX_WARNINGS})
target_link_libraries(e2e_update_help_test PRIVATE vex_e2e_harness vex_app_update_rules Qt6::Network
  GTest::gtest_main)
target_compile_definitions(e2e_update_help_test PRIVATE
  VEXMORA_BINARY="$<TARGET_FILE:vexmora>"
  VEX_UPDATE_FAKE_PROGRAM="$<TARGET_FILE:update_fake_program>")
add_dependencies(e2e_update_help_test vexmora update_fake_program)
add_test(NAME e2e_update_help_test
  COMMAND unshare -rn sh -c "ip link set lo up && exec \"$0\" \"$1\""
          ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:e2e_update_help_test>)
set_tests_properties(e2e_update_help_test PROPERTIES TIMEOUT 600
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS "display")
