vex_test(automation_request_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/action_request_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_validation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_arguments_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_url_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_path_forwarding_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utf8_text_test.cpp
  LIBS vex_automation
)

vex_test(automation_external_requests_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_requests_test.cpp
  LIBS vex_automation_front
)

# The help document (command reference) and the parsers agree.
vex_test(automation_command_reference_agreement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_reference_agreement_test.cpp
  LIBS vex_automation vex_app_command_reference
)

# A real resident instance and second instances, under Xvfb and D-Bus.
vex_test(automation_second_instance_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/second_instance_test.cpp
  LIBS vex_platform_instance Qt6::Core
  ENV display
  TIMEOUT 240
)
target_compile_definitions(automation_second_instance_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(automation_second_instance_test vexmora)

# The consent rules, the path checks, the result files and the JSON documents.
vex_test(automation_execution_rules_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/action_consent_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/automation_json_test.cpp
  LIBS vex_automation vex_automation_files
)

vex_test(automation_ocr_request_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_ocr_request_test.cpp
  LIBS vex_automation_ocr Qt6::Gui
)
