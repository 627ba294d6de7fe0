#!/usr/bin/env bash
# Builds the libFuzzer targets of this folder in their own build tree with
# clang-14 and runs each for a fixed number of inputs with a fixed seed,
# starting from corpus/<target>/: the automation parsers and every reader of
# bytes from outside (property lists, history meta files, the
# toolbar-preferences file, external OCR answers, pin content files, GIF
# recordings, the update service's answer, editable states, clipboard text).
# Every machine does the same work, however fast it is or however busy.
# Usage: run_fuzz_targets.sh [--build-only] <build-dir> [runs-scale]
# The runs-scale (default 1; VEX_FUZZ_SCALE overrides it) multiplies every
# target's number of inputs, e.g. 10 for a longer search. Any crash, leak,
# sanitizer report or broken invariant fails the run and leaves the input in
# <build-dir>/artifacts/. --build-only builds the targets and runs none (the
# suite builds them in an entry of its own, which starts among the first).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_only=0
if [ "${1:-}" = --build-only ]; then
  build_only=1
  shift
fi
build="${1:?usage: run_fuzz_targets.sh [--build-only] <build-dir> [runs-scale]}"
scale="${VEX_FUZZ_SCALE:-${2:-1}}"
targets=(fuzz_action_arguments fuzz_action_url fuzz_property_list fuzz_pin_content fuzz_history_meta
         fuzz_toolbar_preferences fuzz_ocr_answer fuzz_json_escape fuzz_gif_reader fuzz_update_manifest
         fuzz_editable_state fuzz_clipboard_text)

cxx="$(command -v clang++-14 || true)"
if [ -z "$cxx" ]; then
  echo "fuzz: clang++-14 is missing (Debian packages clang-14 and libclang-rt-14-dev; run scripts/setup)" >&2
  exit 1
fi

mkdir -p "$build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2; exit 1; }
fi
# One compiler at a time: the test counts as one core in the test schedule.
cmake --build "$build" -j 1 >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }
[ "$build_only" = 0 ] || exit 0

mkdir -p "$build/artifacts"

# Each target's number of inputs: about five seconds' work (at most) on an idle
# core.
runs_for() {
  case "$1" in
    fuzz_action_arguments) echo 8000 ;;
    fuzz_action_url) echo 2000 ;;
    fuzz_property_list) echo 15000 ;;
    fuzz_pin_content) echo 50000 ;;
    fuzz_history_meta) echo 350000 ;;
    fuzz_toolbar_preferences) echo 1500000 ;;
    fuzz_ocr_answer) echo 80000 ;;
    fuzz_json_escape) echo 150000 ;;
    fuzz_gif_reader) echo 50000 ;;
    fuzz_update_manifest) echo 40000 ;;
    fuzz_editable_state) echo 6000 ;;
    fuzz_clipboard_text) echo 20000 ;;
  esac
}

# Each target's input size bound and dictionary.
options_for() {
  case "$1" in
    fuzz_action_arguments) echo "-max_len=8192 -dict=$here/automation.dict" ;;
    fuzz_action_url) echo "-max_len=33000 -dict=$here/automation.dict" ;;
    fuzz_property_list|fuzz_pin_content) echo "-max_len=16384 -dict=$here/plist.dict" ;;
    fuzz_history_meta) echo "-max_len=4200 -dict=$here/meta.dict" ;;
    fuzz_toolbar_preferences) echo "-max_len=128" ;;
    fuzz_ocr_answer) echo "-max_len=16384 -dict=$here/json.dict" ;;
    fuzz_json_escape) echo "-max_len=4096" ;;
    fuzz_gif_reader) echo "-max_len=4096 -dict=$here/gif.dict" ;;
    fuzz_update_manifest) echo "-max_len=4096 -dict=$here/update.dict" ;;
    fuzz_editable_state) echo "-max_len=16384 -dict=$here/plist.dict" ;;
    fuzz_clipboard_text) echo "-max_len=9000" ;;
  esac
}

run_one() {
  local t="$1"
  # New inputs go to the build tree, emptied first so that every run starts
  # from the same inputs; the checked-in corpus is only read.
  rm -rf "${build:?}/corpus/$t"
  mkdir -p "$build/corpus/$t"
  # shellcheck disable=SC2046
  ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:allocator_may_return_null=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/$t" -runs=$(($(runs_for "$t") * scale)) -seed=1 -timeout=25 -rss_limit_mb=2048 $(options_for "$t") \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
      "$build/corpus/$t" "$here/corpus/$t" >"$build/$t.log" 2>&1
}

report() {
  local t="$1" ok="$2"
  if [ "$ok" = 0 ]; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz: $t ran $runs inputs, no findings"
  else
    status=1
    echo "fuzz: $t FOUND A PROBLEM; log follows (inputs kept in $build/artifacts/)" >&2
    tail -n 60 "$build/$t.log" >&2
  fi
}

# One target at a time, at normal priority: the test keeps one core busy and
# the test schedule counts it so. (At the lowest priority a fixed number of
# inputs could take without bound on a loaded machine.)
status=0
for t in "${targets[@]}"; do
  if run_one "$t"; then report "$t" 0; else report "$t" 1; fi
done
exit $status
