# The install rules and the Debian package, checked as a desktop, a user and
# dpkg meet them. install_tree_setup installs into a prefix under the build
# tree (with a blank in its name, which the desktop entries must quote) that
# the checks and the end-to-end capture from the installed prefix use.
set(VEX_INSTALL_CHECK_PREFIX "${CMAKE_BINARY_DIR}/install check/prefix")
add_test(NAME install_tree_setup
  COMMAND sh -c "rm -rf \"$0\" && exec \"$1\" --install \"$2\" --prefix \"$0\" >/dev/null"
          ${VEX_INSTALL_CHECK_PREFIX} ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
set_tests_properties(install_tree_setup PROPERTIES FIXTURES_SETUP install_tree TIMEOUT 120 RESOURCE_LOCK install_tree)
add_test(NAME install_tree_test
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_tree_check.sh ${VEX_INSTALL_CHECK_PREFIX} ${VEX_PACKAGE_VERSION})
set_tests_properties(install_tree_test PROPERTIES FIXTURES_REQUIRED install_tree TIMEOUT 120 LABELS plain)

# The package is the release build's: its hardening, its lintian check and
# its reproducibility are that build's. A sanitized tree (VEXMORA_SANITIZE)
# is built without the hardening flags and makes no package to check.
set(VEX_PACKAGE_TESTS install_package_test install_second_checkout_package install_reproducible_package_test)
if(NOT VEXMORA_SANITIZE)
  # Building the package runs the build tool in this tree: one at a time. The
  # package it leaves is the first of the two the reproducible check compares.
  add_test(NAME install_package_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_check.sh ${CMAKE_BINARY_DIR} ${VEX_PACKAGE_VERSION} ${VEX_PACKAGE_EPOCH})
  set_tests_properties(install_package_test PROPERTIES TIMEOUT 600 RESOURCE_LOCK build_tree LABELS plain
    FIXTURES_SETUP debian_package)
  # The same commit in another folder makes the same package, byte for byte: a
  # second checkout builds what the package installs and packages it. With
  # ccache (the Makefile's base folder holds both checkouts) it takes the objects
  # this tree's build cached and compiles only what differs; without it (CI) it
  # compiles them all, about 930 processor-seconds. It reads this tree's cache
  # only, so it starts with the first tests, and the comparison with the package
  # test's package waits for both.
  add_test(NAME install_second_checkout_package
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/second_checkout_package.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${VEX_PACKAGE_VERSION})
  set_tests_properties(install_second_checkout_package PROPERTIES TIMEOUT 1500 LABELS plain
    FIXTURES_SETUP second_checkout_package)
  add_test(NAME install_reproducible_package_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/reproducible_package_check.sh ${CMAKE_BINARY_DIR} ${VEX_PACKAGE_VERSION})
  set_tests_properties(install_reproducible_package_test PROPERTIES TIMEOUT 120 LABELS plain
    FIXTURES_REQUIRED "debian_package;second_checkout_package")
endif()

vex_test(e2e_installed_capture_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/installed_capture_e2e_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_installed_capture_test PRIVATE
  VEX_INSTALLED_VEXMORA="${VEX_INSTALL_CHECK_PREFIX}/bin/vexmora")
set_tests_properties(e2e_installed_capture_test PROPERTIES FIXTURES_REQUIRED install_tree)

# A later tree's package is an upgrade: versions only grow from commit to commit.
add_test(NAME install_version_order_test
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/version_order_check.sh ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(install_version_order_test PROPERTIES TIMEOUT 120 LABELS plain)
