# Automation requests: the plain records, the command-line and URL parsers,
# the validator, the consent rules and the JSON documents. Standard C++ only,
# so the fuzz targets build the same sources.
vex_library(vex_automation
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/action_request.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utf8_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_validation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_arguments_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_url_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_path_forwarding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_consent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/request_path_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/automation_json.cpp
)

# Result files written without overwriting, and inputs opened without blocking.
vex_library(vex_automation_files
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/result_files.cpp
  LIBS vex_platform_base
)

# The resident instance's handling of start-up and forwarded requests.
vex_library(vex_automation_front
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/external_requests.cpp
  LIBS vex_automation Qt6::Gui
)

# The ocr action: one image recognised and delivered, with its time-out.
vex_library(vex_automation_ocr
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/automation_ocr_request.cpp
    ${CMAKE_CURRENT_LIST_DIR}/automation_ocr_request.h
  LIBS vex_platform_image_decoding vex_automation vex_automation_files Qt6::Gui
)
