# Recognising the window and the interface element under the pointer of a
# capture: ranking rules, the candidate cache, the stability rules of the
# hover highlight and the recogniser with its worker queue.
vex_library(vex_capture_elements
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/element_recognizer_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hover_recognition_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/element_recognizer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hover_recognition.cpp
  LIBS vex_platform_numbers vex_platform_base
)
