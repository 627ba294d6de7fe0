# The automation parsers face other processes and web links, and the readers
# of property lists, history meta files, the toolbar-preferences file, external
# OCR answers, pin content files, GIF recordings, the update service's answer,
# editable states and clipboard text face files and programs from outside:
# fuzz them with libFuzzer on every `make test`. The targets need clang, so they
# build in their own tree under this build folder; they run one at a time for a
# fixed number of inputs with a fixed seed, the same work on every machine
# (VEX_FUZZ_SCALE=N runs N times as many).
add_test(NAME automation_fuzz
  COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run_fuzz_targets.sh ${CMAKE_BINARY_DIR}/fuzz)
# Building the targets and their fixed work take about three minutes of one
# idle core; the bound leaves room for a two-core machine with every slot taken.
set_tests_properties(automation_fuzz PROPERTIES TIMEOUT 1200 LABELS "plain;fuzz")
