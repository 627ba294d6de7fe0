#!/usr/bin/env bash
# Builds the libFuzzer targets of this folder in their own build tree with
# clang-14 and runs each for a bounded time, starting from corpus/<target>/.
# Usage: run_fuzz_targets.sh <build-dir> [seconds-per-target]
# VEX_FUZZ_SECONDS overrides the time (e.g. 5 while iterating). Any crash, leak,
# sanitizer report or broken invariant fails the run and leaves the input in
# <build-dir>/artifacts/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run_fuzz_targets.sh <build-dir> [seconds]}"
seconds="${VEX_FUZZ_SECONDS:-${2:-60}}"
targets=(fuzz_action_arguments fuzz_action_url)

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
cmake --build "$build" -j 2 >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }

mkdir -p "$build/artifacts"
# Both targets at once, each on one core at the lowest priority, so the tests
# running beside this one keep their pace on a two-core CI machine.
pids=()
for t in "${targets[@]}"; do
  # New inputs go to the build tree; the checked-in corpus is only read.
  mkdir -p "$build/corpus/$t"
  max_len=8192
  [ "$t" = fuzz_action_url ] && max_len=33000
  ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:allocator_may_return_null=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    nice -n 19 "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
      -dict="$here/automation.dict" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t-" \
      "$build/corpus/$t" "$here/corpus/$t" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz: $t ran $seconds s, $runs inputs, no findings"
  else
    status=1
    echo "fuzz: $t FOUND A PROBLEM; log follows (inputs kept in $build/artifacts/)" >&2
    tail -n 60 "$build/$t.log" >&2
  fi
done
exit $status
