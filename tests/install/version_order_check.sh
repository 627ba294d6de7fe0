#!/usr/bin/env bash
# The package version of successive trees only grows: version_order_check.sh
# <source dir> <release>. Trees of a history of their own (commits on one day,
# on the next day, a release tag, the source tree itself with one more commit)
# get versions dpkg and AppStream sort in that order, each valid; a tree
# without its own history (a tarball, also one unpacked inside another
# repository) gets the release.
set -euo pipefail
source_dir="$1" release="$2"
script="$source_dir/cmake/VexmoraVersion.cmake"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! "$@"; then echo "FAILED: $*" >&2; fail=1; fi; }
version_of() { cmake -DSOURCE_DIR="$1" -DRELEASE="$release" -P "$script"; }
later() {  # later <earlier> <later>: both valid, and sorted so by dpkg and AppStream
  dpkg --validate-version "$1" && dpkg --validate-version "$2" &&
    dpkg --compare-versions "$2" gt "$1" &&
    appstreamcli vercmp "$2" "$1" | grep -qF '>>'
}
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.org GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.org
commit() {  # commit <tree> <UTC time>
  git -C "$1" commit -q --allow-empty -m "change at $2" --date="$2" &&
    GIT_COMMITTER_DATE="$2" git -C "$1" commit -q --amend --no-edit --allow-empty --date="$2"
}

tree="$work/tree"
mkdir -p "$tree"
printf 'project(T VERSION %s)\n' "$release" >"$tree/CMakeLists.txt"
git -C "$tree" init -q
git -C "$tree" add CMakeLists.txt
commit "$tree" "2026-12-16T09:00:00Z"
first="$(version_of "$tree")"
echo "first commit: $first"
check grep -qE "^${release//./\\.}\\+git20261216\\.1\\.[0-9a-f]{7,}$" <<<"$first"
# Later the same day (the late hours of UTC too): the count tells them apart.
commit "$tree" "2026-12-16T23:59:00Z"
second="$(version_of "$tree")"
echo "second commit: $second"
check later "$first" "$second"
check later "$release" "$second"
# The next day, and a tree with many more commits.
commit "$tree" "2026-12-17T00:01:00Z"
third="$(version_of "$tree")"
echo "next day: $third"
check later "$second" "$third"
for i in $(seq 1 9); do commit "$tree" "2026-12-17T01:0$i:00Z"; done
tenth="$(version_of "$tree")"
echo "nine more: $tenth"
check later "$third" "$tenth"
# The release's own tagged commit is the release; the commit after it a
# snapshot above it.
git -C "$tree" tag "v$release"
check test "$(version_of "$tree")" = "$release"
commit "$tree" "2026-12-18T08:00:00Z"
after="$(version_of "$tree")"
echo "after the release tag: $after"
check later "$release" "$after"
check later "$tenth" "$after"

# A tarball: no history, the release. Also when unpacked inside another
# repository, whose history is not its own.
mkdir -p "$work/tarball" "$tree/unpacked"
cp "$tree/CMakeLists.txt" "$work/tarball/"
cp "$tree/CMakeLists.txt" "$tree/unpacked/"
check test "$(version_of "$work/tarball")" = "$release"
check test "$(version_of "$tree/unpacked")" = "$release"

# The source tree itself, when it is a git tree: a clone with one more commit
# has a higher version.
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1 &&
   [ "$(cd "$(git -C "$source_dir" rev-parse --show-toplevel)" && pwd -P)" = "$(cd "$source_dir" && pwd -P)" ]; then
  git clone -q --shared "$source_dir" "$work/clone"
  here="$(version_of "$work/clone")"
  commit "$work/clone" "$(date -u +%Y-%m-%dT%H:%M:%SZ)"
  next="$(version_of "$work/clone")"
  echo "this tree: $here; with one more commit: $next"
  check later "$here" "$next"
  check test "$here" = "$(version_of "$source_dir")"
fi
exit $fail
