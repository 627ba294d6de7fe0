# A capture wired whole on the real vexmora process: the watermark, the
# eyedropper, the eraser variants under X, the whiteboard's zoom and the
# device frame's live preview, without a window manager and under openbox
# (one parameterised fixture).
vex_test(e2e_capture_wiring_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_wiring_test.cpp
  LIBS vex_e2e_harness vex_toolbar_layout vex_toolbar_actions vex_platform_defaults vex_annotation_state
       vex_capture_device_shell
  ENV display
  TIMEOUT 600
)
