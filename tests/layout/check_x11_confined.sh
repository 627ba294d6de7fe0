#!/usr/bin/env bash
# The X11 backend is one folder: src/platform/x11/. Everywhere else in src/
# the code speaks to the platform layer's neutral interfaces, so no other
# file includes an X header, uses a toolkit flag or interface that exists only
# on X11, or includes the backend's own headers from outside the platform layer.
# Usage: check_x11_confined.sh <src-dir>. Prints every such line and fails when
# there is one.
set -euo pipefail
src="${1:?usage: check_x11_confined.sh <src-dir>}"
cd "$src"

x_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](X11/|xcb/|Xlib|xkbcommon/xkbcommon-x11)'
x_only_qt='X11BypassWindowManagerHint|QX11Application|QNativeInterface::QX11|QX11Info|x11Application'
backend_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/x11/'

bad=0
report() {
  # grep's lines come as ./path:line:text
  while IFS=: read -r file line text; do
    echo "src/${file#./}:$line: $1: ${text#"${text%%[![:space:]]*}"}"
    bad=1
  done
}

report "an X header outside src/platform/x11/" < <(
  grep -rnE --include='*.h' --include='*.cpp' "$x_header" . | grep -v '^\./platform/x11/' || true)
report "an X11-only toolkit flag or interface outside src/platform/x11/" < <(
  grep -rnE --include='*.h' --include='*.cpp' "$x_only_qt" . | grep -v '^\./platform/x11/' || true)
report "the X11 backend's header outside the platform layer" < <(
  grep -rnE --include='*.h' --include='*.cpp' "$backend_header" . | grep -v '^\./platform/' || true)
exit "$bad"
