# The automation parsers face other processes and web links, and the readers
# of property lists, history meta files, the toolbar-preferences file, external
# OCR answers, pin content files, GIF recordings, the update service's answer,
# editable states and clipboard text face files and programs from outside:
# fuzz them with libFuzzer on every `make test`. The targets need clang, so they
# build in their own tree under this build folder (an entry of its own, which
# the test needs, so it starts among the first); they run one at a time for a
# fixed number of inputs with a fixed seed, the same work on every machine
# (VEX_FUZZ_SCALE=N runs N times as many).
add_test(NAME automation_fuzz_build
  COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run_fuzz_targets.sh --build-only ${CMAKE_BINARY_DIR}/fuzz)
# Building the targets takes about two minutes of one idle core, running them
# about one; the bounds leave room for a two-core machine with every slot taken.
set_tests_properties(automation_fuzz_build PROPERTIES TIMEOUT 900 LABELS "plain;fuzz" FIXTURES_SETUP fuzz_targets)
add_test(NAME automation_fuzz
  COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run_fuzz_targets.sh ${CMAKE_BINARY_DIR}/fuzz)
set_tests_properties(automation_fuzz PROPERTIES TIMEOUT 600 LABELS "plain;fuzz" FIXTURES_REQUIRED fuzz_targets)

# A longer search than the suite's, by hand: `cmake --build build --target fuzz`
# runs every target for 20 times the suite's inputs (VEX_FUZZ_SCALE=N for
# another multiple), from the same seed and corpus.
add_custom_target(fuzz
  COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run_fuzz_targets.sh ${CMAKE_BINARY_DIR}/fuzz 20
  USES_TERMINAL VERBATIM)
