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
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS "offscreen"
  SKIP_RETURN_CODE 77)

vex_test(app_update_configuration_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_configuration_test.cpp
  LIBS vex_app_update_anchors vex_platform_defaults
)
# The build tree's own anchors, so that a test can tell a default build from
# one given an update service.
if(VEXMORA_UPDATE_URL)
  target_compile_definitions(app_update_configuration_test PRIVATE VEX_BUILT_WITH_UPDATE_SERVICE=1)
else()
  target_compile_definitions(app_update_configuration_test PRIVATE VEX_BUILT_WITH_UPDATE_SERVICE=0)
endif()

# A release maker's build: a fresh key pair made with scripts/sign-update-manifest
# and the update anchors compiled with its public key; the test signs a
# manifest with the script and the private key and the build accepts it.
set(_vex_release_key_dir ${CMAKE_BINARY_DIR}/tests/update_release_key)
add_custom_command(OUTPUT ${_vex_release_key_dir}/update_release_anchors.h ${_vex_release_key_dir}/release_key.pem
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/update_release_key.sh ${CMAKE_SOURCE_DIR} ${_vex_release_key_dir}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/update_release_key.sh ${CMAKE_SOURCE_DIR}/scripts/sign-update-manifest)
add_library(vex_app_update_anchors_release_build STATIC
  ${CMAKE_SOURCE_DIR}/src/app/update/update_configuration.cpp ${_vex_release_key_dir}/update_release_anchors.h)
target_include_directories(vex_app_update_anchors_release_build PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(vex_app_update_anchors_release_build PRIVATE
  -include ${_vex_release_key_dir}/update_release_anchors.h)
target_link_libraries(vex_app_update_anchors_release_build PUBLIC vex_app_update_rules vex_platform_update_crypto Qt6::Core)
vex_test(app_update_release_signing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_release_signing_test.cpp
  LIBS vex_app_update_anchors_release_build
)
target_compile_definitions(app_update_release_signing_test PRIVATE
  VEX_RELEASE_KEY="${_vex_release_key_dir}/release_key.pem"
  VEX_SIGN_UPDATE_MANIFEST="${CMAKE_SOURCE_DIR}/scripts/sign-update-manifest")
