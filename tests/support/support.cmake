# Helpers shared by tests.
add_library(vex_test_keyring STATIC ${CMAKE_CURRENT_LIST_DIR}/private_keyring.cpp)
target_include_directories(vex_test_keyring PUBLIC ${CMAKE_SOURCE_DIR}/tests)
