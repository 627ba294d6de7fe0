#!/usr/bin/env bash
# Runs a layout check on a tree with a planted fault and passes only when the
# check fails and names that fault: a check that fails for another reason
# (a tree it cannot read, a folder without a floor) does not count.
# Usage: expect_failure.sh <expected-text> <check-script> <src-dir>
set -uo pipefail
expected="${1:?usage: expect_failure.sh <expected-text> <check-script> <src-dir>}"
check="${2:?}"
tree="${3:?}"
output="$("$check" "$tree" 2>&1)"
status=$?
printf '%s\n' "$output"
if [ "$status" -eq 0 ]; then
  echo "expected $(basename "$check") to fail on $tree, but it passed"
  exit 1
fi
if ! grep -qF -- "$expected" <<< "$output"; then
  echo "expected $(basename "$check") to report: $expected"
  exit 1
fi
