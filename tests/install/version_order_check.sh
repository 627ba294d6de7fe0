#!/usr/bin/env bash
# The package version of successive trees only grows: version_order_check.sh
# <source dir> <release>. Trees of a history of their own (commits on one day,
# on the next day, a release tag, the source tree itself with one more commit)
# get versions dpkg and AppStream sort in that order, each valid, also when the
# later tree is a shallow clone (git clone --depth 1, which knows one commit)
# and the earlier a full one; every such version sorts above the snapshot
# versions of the earlier form (<release>+git<YYYYMMDD>.<commit count>.<hash>),
# so that the packages built before it are upgraded too. A tree that
# `git archive` made gets its commit's version; any other tree without its own
# history (a copy of the files, also one inside another repository) gets the
# release.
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
check grep -qE "^${release//./\\.}\\+git20261216090000\\.[0-9a-f]{10}$" <<<"$first"
# Later the same day (the late hours of UTC too): the time tells them apart.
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
# A shallow clone of a later commit against the full tree of an earlier one:
# the later tree knows one commit, the earlier eleven.
full_before="$tenth"
commit "$tree" "2026-12-17T02:00:00Z"
git clone -q --depth 1 "file://$tree" "$work/shallow"
check test "$(git -C "$work/shallow" rev-list --count HEAD)" = 1
shallow="$(version_of "$work/shallow")"
echo "a shallow clone of the next commit: $shallow"
check later "$full_before" "$shallow"
# One commit, one version: the shallow clone and the full tree agree.
check test "$shallow" = "$(version_of "$tree")"
# The snapshots of the earlier form, made for trees up to today, with any
# number of commits: each version of this form is an upgrade of them.
for old in "$release+git20261216.1.1a2b3c4" "$release+git20261216.99999.fffffff" \
           "$release+git20261217.12.9dc7d8e7" "$release+git$(date -u +%Y%m%d).999999.ffffffffff"; do
  check later "$old" "$first"
  check later "$old" "$shallow"
done
# The release's own tagged commit is the release; the commit after it a
# snapshot above it.
git -C "$tree" tag "v$release"
check test "$(version_of "$tree")" = "$release"
commit "$tree" "2026-12-18T08:00:00Z"
after="$(version_of "$tree")"
echo "after the release tag: $after"
check later "$release" "$after"
check later "$tenth" "$after"

# A tree `git archive` made: the version of its commit, as a clone has it,
# the release for the tagged commit.
archived="$work/archived"
mkdir -p "$archived/cmake"
cp "$tree/CMakeLists.txt" "$archived/"
cp "$source_dir/cmake/archive-commit" "$archived/cmake/"
cp "$source_dir/.gitattributes" "$archived/"
git -C "$archived" init -q
git -C "$archived" add -A
commit "$archived" "2026-12-18T09:00:00Z"
unpack() { rm -rf "$work/unpacked-archive" && mkdir "$work/unpacked-archive" && git -C "$1" archive "$2" | tar -xm -C "$work/unpacked-archive"; }
unpack "$archived" HEAD
from_archive="$(version_of "$work/unpacked-archive")"
echo "an archive of a commit: $from_archive"
check test "$from_archive" = "$(version_of "$archived")"
check grep -q '+git20261218090000\.' <<<"$from_archive"
git -C "$archived" tag "v$release"
commit "$archived" "2026-12-18T10:00:00Z"
unpack "$archived" "v$release"
check test "$(version_of "$work/unpacked-archive")" = "$release"
unpack "$archived" HEAD
check later "$release" "$(version_of "$work/unpacked-archive")"

# A copy of the files: no history, the release (its commit file is the one in
# git, which names no commit). Also when unpacked inside another repository,
# whose history is not its own.
mkdir -p "$work/tarball/cmake" "$tree/unpacked"
cp "$tree/CMakeLists.txt" "$work/tarball/"
cp "$source_dir/cmake/archive-commit" "$work/tarball/cmake/"
cp "$tree/CMakeLists.txt" "$tree/unpacked/"
check test "$(version_of "$work/tarball")" = "$release"
check test "$(version_of "$tree/unpacked")" = "$release"

# The source tree itself, when it is a git tree: a clone with one more commit
# has a higher version; a shallow clone of it has its version.
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1 &&
   [ "$(cd "$(git -C "$source_dir" rev-parse --show-toplevel)" && pwd -P)" = "$(cd "$source_dir" && pwd -P)" ]; then
  # The next commit: now, or a second after this tree's when that is later.
  head_time="$(git -C "$source_dir" log -1 --format=%ct)"
  next_time="$(date -u +%s)"
  [ "$next_time" -gt "$head_time" ] || next_time=$((head_time + 1))
  next_time="$(date -u -d "@$next_time" +%Y-%m-%dT%H:%M:%SZ)"
  git clone -q --shared "$source_dir" "$work/clone"
  here="$(version_of "$work/clone")"
  commit "$work/clone" "$next_time"
  next="$(version_of "$work/clone")"
  echo "this tree: $here; with one more commit: $next"
  check later "$here" "$next"
  check test "$here" = "$(version_of "$source_dir")"
  git clone -q --depth 1 "file://$(cd "$source_dir" && pwd -P)" "$work/shallow-source"
  shallow_here="$(version_of "$work/shallow-source")"
  echo "a shallow clone of this tree: $shallow_here"
  check test "$shallow_here" = "$here"
  commit "$work/shallow-source" "$next_time"
  check later "$here" "$(version_of "$work/shallow-source")"
  # Its archive (as a git host's download of the commit).
  unpack "$source_dir" HEAD
  check test "$(version_of "$work/unpacked-archive")" = "$here"
fi
exit $fail
