#!/usr/bin/env bash
# The installed tree as a desktop and a user meet it: install_tree_check.sh <prefix>
# (installed by the install_tree_setup test). Every file is where the
# freedesktop specifications look for it, the desktop entries and the
# AppStream file validate, the entries run the installed executables, the
# icons have their sizes, and the installed program answers --help.
set -euo pipefail
prefix="$1"
fail=0
check() { if ! "$@"; then echo "FAILED: $*" >&2; fail=1; fi; }
has_file() { [ -f "$prefix/$1" ] || { echo "missing: $prefix/$1" >&2; return 1; }; }

for f in bin/vexmora bin/vexmora-pin-files share/applications/vexmora.desktop \
         share/applications/vexmora-pin-files.desktop share/icons/hicolor/scalable/apps/vexmora.svg \
         share/metainfo/com.vexmora.Vexmora.metainfo.xml share/vexmora/VERSION share/doc/vexmora/copyright; do
  check has_file "$f"
done
check test -x "$prefix/bin/vexmora"
check test -x "$prefix/bin/vexmora-pin-files"

# The PNG icons: a PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/vexmora.png"
  if check has_file "share/icons/hicolor/${size}x${size}/apps/vexmora.png"; then
    dims="$(od -An -v -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')"
    check test "$dims" = "0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))"
  fi
done
check grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/vexmora.svg"

for entry in "$prefix"/share/applications/*.desktop; do
  check desktop-file-validate "$entry"
done
check appstreamcli validate --no-net "$prefix/share/metainfo/com.vexmora.Vexmora.metainfo.xml"

# The entries start the installed executables: Exec's first argument, with
# the desktop-entry quoting undone, is the file under the prefix.
exec_program() {
  local value
  value="$(grep -m1 "^Exec=" "$1" | cut -d= -f2-)"
  # A quoted argument: the string escapes first (\\ -> \), then the quoting.
  if [[ "$value" == \"* ]]; then
    value="${value//\\\\/\\}"
    value="${value#\"}"
    value="${value%%\" %*}"
    value="$(printf '%s' "$value" | sed -e 's/\\\(["`$\\]\)/\1/g' -e 's/%%/%/g')"
  else
    value="${value%% *}"
  fi
  printf '%s' "$value"
}
check test "$(exec_program "$prefix/share/applications/vexmora.desktop")" = "$prefix/bin/vexmora"
check test "$(exec_program "$prefix/share/applications/vexmora-pin-files.desktop")" = "$prefix/bin/vexmora-pin-files"
check grep -qx 'MimeType=x-scheme-handler/vexmora;' "$prefix/share/applications/vexmora.desktop"
check grep -q '^Exec=.* %u$' "$prefix/share/applications/vexmora.desktop"
check grep -qx 'Name=Use Vexmora Pin' "$prefix/share/applications/vexmora-pin-files.desktop"
check grep -qx 'Icon=vexmora' "$prefix/share/applications/vexmora.desktop"
check grep -q '<launchable type="desktop-id">vexmora.desktop</launchable>' \
  "$prefix/share/metainfo/com.vexmora.Vexmora.metainfo.xml"

version="$(cat "$prefix/share/vexmora/VERSION")"
check grep -q "<release version=\"$version\"" "$prefix/share/metainfo/com.vexmora.Vexmora.metainfo.xml"

# The installed program answers --help and --help-json without a display.
help="$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/vexmora" --help)" || { echo "FAILED: vexmora --help" >&2; fail=1; }
check grep -q 'capture' <<<"$help"
check env -u DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/vexmora" --help-json >/dev/null

exit $fail
