#!/usr/bin/env bash
# The folders of src/ read bottom-up: the platform layer, the shell's
# services, the subsystems, and the composition root on top. A file may
# include from its own floor or from below, never from a floor above it, so
# that a lower folder never needs a higher one to build.
# Usage: check_include_floors.sh <src-dir>. Prints every include that runs up
# and fails when there is one (or when a folder has no floor yet).
set -euo pipefail
src="${1:?usage: check_include_floors.sh <src-dir>}"

floor_of() {
  case "$1" in
    platform) echo 0 ;;
    # The shell's services: texts, feedback, shortcut slots, tray, hot keys.
    app) echo 1 ;;
    # Requests, their parsers and validation, and the vocabulary they share
    # with the capture; carrying a request out is the composition root's.
    automation) echo 2 ;;
    # The subsystems: the annotation model under the capture that hosts it,
    # the toolbar that drives both, the history the outputs feed, text
    # recognition over captures, pins over all of them, then the desktop
    # tools and the settings window.
    annotation) echo 3 ;;
    capture) echo 4 ;;
    toolbar) echo 5 ;;
    history) echo 6 ;;
    translation) echo 7 ;;
    ocr) echo 8 ;;
    pins) echo 9 ;;
    desktop_tools) echo 10 ;;
    settings) echo 11 ;;
    # The composition root: program entry, the delegate that wires the
    # subsystems together, the self-test mode, helper programs.
    main | main.cpp | selftest | tools) echo 12 ;;
    *) echo "" ;;
  esac
}

floors=""
for folder in "$src"/* ; do
  name="$(basename "$folder")"
  floor="$(floor_of "$name")"
  if [ -z "$floor" ]; then
    echo "src/$name: this folder has no floor yet (give it one in $(basename "$0"))"
    exit 1
  fi
  floors+="$name=$floor "
done

# One pass over every include line: file:line:text.
cd "$src"
grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' . |
  awk -v floors="$floors" '
    BEGIN { n = split(floors, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); floor[kv[1]] = kv[2] } }
    {
      file = $0; sub(/^\.\//, "", file); sub(/:.*/, "", file)
      rest = $0; sub(/^[^:]*:/, "", rest); lineno = rest; sub(/:.*/, "", lineno)
      inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
      own = file; sub(/\/.*/, "", own)
      target = inc; sub(/\/.*/, "", target)
      if (!(target in floor)) next
      if (floor[target] + 0 > floor[own] + 0) {
        printf "%s:%s: includes \"%s\" from the floor of %s, above %s\n", file, lineno, inc, target, own
        bad = 1
      }
    }
    END { exit bad }'
