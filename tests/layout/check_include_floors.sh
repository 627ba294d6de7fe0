#!/usr/bin/env bash
# The folders of src/ read bottom-up: the platform layer, the shell's
# services, the subsystems, and the composition root on top. A file may
# include from its own floor or from below, never from a floor above it, so
# that a lower folder never needs a higher one to build. Inside a folder with
# sub-folders the same holds between its sub-folders ("." is the folder's own
# files).
# Every include form counts: "capture/x.h", <capture/x.h>, and a path
# relative to the including file ("../capture/x.h", "./x.h").
# Usage: check_include_floors.sh <src-dir>. Prints every include that runs up
# and fails when there is one, when a folder or sub-folder has no floor yet,
# or when an entry of the allow-list below no longer occurs in its file.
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

# The floors of the sub-folders, folder/sub-folder=floor; every sub-folder of
# a folder that has sub-folders needs one. Equal floors may include each
# other; "any" ranks against none of its siblings.
sub_floors=(
  # The platform layer: plain services at the bottom, the service interfaces
  # of windows, keys and the screen over them, the backend that hands them
  # out, and the X11 backend that implements it on top.
  platform/base=0 platform/data=1 platform/text_recognition=1 platform/desktop=2
  platform/windows=2 platform/input=3 platform/screen=3 platform/backend=4 platform/x11=5
  # Texts under everything the shell shows; the shell's own services, its hot
  # keys and window placement; the notices, the tray and the help window over them.
  app/text=0 app/.=1 app/hotkeys=1 app/placement=1 app/system=1 app/update=1
  app/notices=2 app/tray=2 app/help=2
  # Geometry, the item model, drawing and hit tests, the editor on top.
  annotation/geometry=0 annotation/model=1 annotation/render=2 annotation/hit_testing=2 annotation/editor=3
  # Grabbing, selecting and stitching pixels, the outputs made of them, the
  # capture window, and the live and recognition modes over that window.
  capture/grab=0 capture/selection=0 capture/stitch=0 capture/output=1 capture/overlay=2
  capture/recognition=3 capture/live=3
  # The toolbar and its pickers share a floor (each calls the other).
  toolbar/stickers=0 toolbar/watermark_images=0 toolbar/.=1 toolbar/pickers=1
  history/content=0 history/.=1 history/selection=1 history/dock=2 history/smart_paste=2
  ocr/.=0 ocr/panel=1 ocr/capture=2 ocr/pin=2
  pins/markdown=0 pins/model=1 pins/.=2
  # The pins' part of the delegate is the one the others open pins through.
  # The delegate's own files are the hub every part includes and that
  # includes every part to wire it in: they rank against none ("any").
  main/pins=0 main/automation=1 main/capture=1 main/history=1 main/.=any
)

# Includes that run up today and are known: file:included-path, each with why
# it is still there. Any other include that runs up fails, and so does an
# entry here that no longer occurs (take it out when its include is gone).
allowed=(
  # The screen grabber and the recorded region reach the grabber and the
  # shaping the chosen backend hands out; the backend's interface in turn
  # names the screen's service interfaces. Splitting the accessor out of the
  # backend interface breaks the cycle.
  platform/screen/screen_grab.cpp:platform/backend/display_backend.h
  platform/screen/recorded_region.cpp:platform/backend/display_backend.h
  # The same cycle for the window services: role, stacking and state code
  # asks the chosen backend for its window controls.
  platform/windows/window_role.cpp:platform/backend/display_backend.h
  platform/windows/window_stacking.cpp:platform/backend/display_backend.h
  platform/windows/window_state.cpp:platform/backend/display_backend.h
  # Choosing the backend at launch constructs the X11 one; the choice moves
  # up to the composition root once a second backend arrives.
  platform/backend/display_backend.cpp:platform/x11/x11_display_backend.h
)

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

cd "$src"

# Every sub-folder of a folder with sub-folders needs a floor, and so do the
# folder's own files when it has some.
missing="$(
  { find . -mindepth 2 -maxdepth 2 -type d -printf 'dir %P\n'
    find . -mindepth 2 -maxdepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'files %h\n'; } |
    awk -v subfloors="${sub_floors[*]}" '
      BEGIN { n = split(subfloors, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); ranked[kv[1]] = 1 } }
      $1 == "dir" { parent = $2; sub(/\/.*/, "", parent); has_subs[parent] = 1; need[$2] = 1 }
      $1 == "files" { folder = $2; sub(/^\.\//, "", folder); own[folder] = 1 }
      END {
        for (folder in own) if (folder in has_subs) need[folder "/."] = 1
        for (key in need) if (!(key in ranked)) print key
      }' | sort)"
if [ -n "$missing" ]; then
  while IFS= read -r key; do
    echo "src/$key: this sub-folder has no floor yet (give it one in $(basename "$0"))"
  done <<< "$missing"
  exit 1
fi

# One pass over every include line: file:line:text.
# (A tree without includes has nothing to report.)
{ grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' . || true; } |
  awk -v floors="$floors" -v subfloors="${sub_floors[*]}" -v allowed="${allowed[*]}" '
    BEGIN {
      n = split(floors, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); floor[kv[1]] = kv[2] }
      n = split(subfloors, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); sub_floor[kv[1]] = kv[2] }
      n = split(allowed, pairs, " "); for (i = 1; i <= n; i++) { allow[pairs[i]] = 1 }
    }
    # A path with "." and ".." segments folded away; "" when it leaves src/.
    function fold(path,    parts, n, i, out, depth) {
      n = split(path, parts, "/"); depth = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == "..") { if (depth == 0) return ""; depth--; continue }
        out[++depth] = parts[i]
      }
      path = out[1]; for (i = 2; i <= depth; i++) path = path "/" out[i]
      return path
    }
    # The sub-folder key of a path under src/: folder/sub-folder, or
    # folder/. for the files of the folder itself.
    function sub_key(path,    parts, n) {
      n = split(path, parts, "/")
      return parts[1] "/" (n > 2 ? parts[2] : ".")
    }
    {
      file = $0; sub(/^\.\//, "", file); sub(/:.*/, "", file)
      rest = $0; sub(/^[^:]*:/, "", rest); lineno = rest; sub(/:.*/, "", lineno)
      text = rest; sub(/^[^:]*:/, "", text)
      quoted = text ~ /include[[:space:]]*"/
      inc = text; sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*/, "", inc)
      if (quoted && inc ~ /^\.\.?\//) {
        dir = file; if (dir ~ /\//) sub(/\/[^\/]*$/, "", dir); else dir = ""
        inc = fold(dir "/" inc)
        if (inc == "") next
      }
      own = file; sub(/\/.*/, "", own)
      target = inc; sub(/\/.*/, "", target)
      if (!(target in floor) || inc !~ /\//) next
      up = ""
      if (floor[target] + 0 > floor[own] + 0) {
        up = sprintf("from the floor of %s, above %s", target, own)
      } else if (target == own) {
        from = sub_key(file); to = sub_key(inc)
        if ((from in sub_floor) && (to in sub_floor) && sub_floor[from] != "any" && sub_floor[to] != "any" &&
            sub_floor[to] + 0 > sub_floor[from] + 0)
          up = sprintf("from the floor of %s, above %s", to, from)
      }
      if (up == "") next
      key = file ":" inc
      if (key in allow) { seen[key] = 1; next }
      printf "%s:%s: includes \"%s\" %s\n", file, lineno, inc, up
      bad = 1
    }
    END {
      # An entry whose file is gone excuses nothing; one whose file stays
      # but no longer includes upwards is stale.
      for (key in allow) if (!(key in seen)) {
        file = key; sub(/:.*/, "", file)
        if ((getline probe < file) < 0) continue
        close(file)
        printf "%s: allowed to include upwards, but no longer does (take it off the allow-list)\n", key
        bad = 1
      }
      exit bad
    }'
