vex_test(app_update_manifest_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_manifest_test.cpp
  LIBS vex_app_update_rules
)

# The flow runs against a local HTTPS server on port 443 of the loopback
# address, inside a private user and network namespace (no root needed).
add_executable(update_fake_program ${CMAKE_CURRENT_LIST_DIR}/update_fake_program.c)
find_package(Qt6 REQUIRED COMPONENTS Network)
add_executable(app_update_flow_test
  ${CMAKE_CURRENT_LIST_DIR}/update_flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/https_test_server.cpp)
target_include_directories(app_update_flow_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(app_update_flow_test PRIVATE ${VEX_WARNINGS})
target_compile_definitions(app_update_flow_test PRIVATE
  VEX_UPDATE_FAKE_PROGRAM="$<TARGET_FILE:update_fake_program>")
target_link_libraries(app_update_flow_test PRIVATE vex_app_update Qt6::Network Qt6::DBus GTest::gtest)
add_dependencies(app_update_flow_test update_fake_program)
add_test(NAME app_update_flow_test
  COMMAND unshare -rn sh -c "ip link set lo up && exec dbus-run-session -- \"$0\"" $<TARGET_FILE:app_update_flow_test>)
set_tests_properties(app_update_flow_test PROPERTIES TIMEOUT 600
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS "offscreen")
