# Annotation tools for real: texts typed and badges deleted in the vexmora
# binary, played through XTest on a private Xvfb, without a window manager
# and under openbox.
vex_test(e2e_annotation_tools_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/annotation_tools_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
# The case with every core busy runs alone; the copy and save keys after
# every tool (a capture per tool and key), one undo after every tool (a
# capture per tool) and texts typed past the selection's edge beside the
# others; a text typed key by key (a look at the screen after every key, the
# longest case) and the rest in entries of their own beside each other,
# without a window manager and under openbox.
set(_vex_annotation_keystrokes "*TextTypedKeyByKeyShowsWholeAtEveryKeystroke*")
set(_vex_annotation_text_wrap "*TextsTypedPastTheSelectionsEdge*")
set(_vex_annotation_tools_apart
  "*OnABusyMachine*:*TheCopyAndSaveKeysActAfterEveryTool*:*OneUndoTakesBackWhatEveryToolMade*:${_vex_annotation_keystrokes}:${_vex_annotation_text_wrap}")
set_property(TEST e2e_annotation_tools_test APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=*/WithoutWindowManager-${_vex_annotation_tools_apart}")
vex_test_more_cases(e2e_annotation_tools_openbox_test e2e_annotation_tools_test
  FILTER "*/UnderOpenbox-${_vex_annotation_tools_apart}")
vex_test_more_cases(e2e_annotation_text_keystrokes_test e2e_annotation_tools_test
  FILTER "${_vex_annotation_keystrokes}-*/UnderOpenbox")
vex_test_more_cases(e2e_annotation_text_keystrokes_openbox_test e2e_annotation_tools_test
  FILTER "${_vex_annotation_keystrokes}-*/WithoutWindowManager")
vex_test_more_cases(e2e_annotation_tools_busy_test e2e_annotation_tools_test FILTER "*OnABusyMachine*")
vex_test_more_cases(e2e_annotation_tool_keys_test e2e_annotation_tools_test FILTER "*TheCopyAndSaveKeysActAfterEveryTool*")
vex_test_more_cases(e2e_annotation_tool_undo_test e2e_annotation_tools_test FILTER "*OneUndoTakesBackWhatEveryToolMade*")
# Texts typed past the selection's edge: a capture per text, place and scale.
vex_test_more_cases(e2e_annotation_text_wrap_test e2e_annotation_tools_test
  FILTER "${_vex_annotation_text_wrap}-*/UnderOpenbox" TIMEOUT 1500)
vex_test_more_cases(e2e_annotation_text_wrap_openbox_test e2e_annotation_tools_test
  FILTER "${_vex_annotation_text_wrap}-*/WithoutWindowManager" TIMEOUT 1500)
