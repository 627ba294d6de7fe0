#!/usr/bin/env bash
# The X11 backend is one folder: src/platform/x11/. Everywhere else in src/
# the code speaks to the platform layer's neutral interfaces, so no other
# file includes an X header, uses a toolkit flag or interface that exists only
# on X11, or includes the backend's own headers from outside the platform layer;
# and no build file (.cmake, CMakeLists.txt) links an X library (xcb and its
# extensions, Xlib, xkbcommon-x11), by module, imported target or -l flag.
# Usage: check_x11_confined.sh <src-dir>. Prints every such line and fails when
# there is one.
set -euo pipefail
src="${1:?usage: check_x11_confined.sh <src-dir>}"
cd "$src"

x_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](X11/|xcb/|Xlib|xkbcommon/xkbcommon-x11)'
x_only_qt='X11BypassWindowManagerHint|QX11Application|QNativeInterface::QX11|QX11Info|x11Application'
backend_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./)*platform/x11/'

# A whole word of a build file, comments left out: pkg-config modules
# (xcb, xcb-xinput, x11, x11-xcb, xkbcommon-x11, xi, xext, xtst, xfixes, xrandr),
# imported targets (XCB::XCB, X11::xcb, PkgConfig::VEX_OWN_XCB, PkgConfig::VEX_XKB),
# the find modules (X11, XCB) and link flags (-lxcb, -lX11, -lxkbcommon-x11).
x_lib_word='xcb(-[a-z0-9]+)*|x11(-xcb)?|xkbcommon-x11|xi|xext|xtst|xfixes|xrandr|X11(::[A-Za-z0-9_]+)?|XCB(::[A-Za-z0-9_]+)?'
x_lib_word+='|PkgConfig::[A-Za-z0-9_]*(XCB|X11|XKB|XI|XEXT|XTST)(_[A-Za-z0-9_]*)?|-l(xcb[-a-z0-9]*|X11[-a-z0-9]*|xkbcommon-x11)'
x_library="(^|[^A-Za-z0-9_-])($x_lib_word)([^A-Za-z0-9_:-]|\$)"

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
report "an X library linked outside src/platform/x11/" < <(
  grep -rnE --include='*.cmake' --include='CMakeLists.txt' '.' . | grep -v '^\./platform/x11/' |
    awk -v pattern="$x_library" '{ line = $0; sub(/^[^:]*:[^:]*:/, "", line); sub(/#.*/, "", line); if (line ~ pattern) print }' || true)
exit "$bad"
