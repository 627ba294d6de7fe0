# The package version of a source tree. The release version is the one in
# project() (CMakeLists.txt); a tree that is not that release's tagged commit
# (v<release>) is a snapshot after it and gets Debian's snapshot suffix,
#   <release>+git<commit time, UTC, YYYYMMDDhhmmss>.<10 digits of its hash>
# e.g. 1.0.0+git20261217023000.7ce081fd4a: the commit's own time, which a shallow
# clone has as well as a full one, grows from one commit to the next, so dpkg
# and AppStream sort a later tree higher and apt offers its package as an
# upgrade. The time is one number of 14 digits: the snapshots before it were
# <release>+git<YYYYMMDD>.<commit count>.<hash>, whose first number has 8, so
# every version of this form sorts above every one of that.
# A tree without its own git history that `git archive` made (a release
# tarball, a download of a commit from a git host) knows its commit from
# cmake/archive-commit, which git filled in as it wrote the archive, and gets
# the same version as a clone of that commit. Any other tree without its own
# history (a copy of the files, even one inside another repository) is the
# release.
#
# vex_tree_version(<source dir> <release> <prefix>) sets in the caller:
#   <prefix>_VERSION       the package version
#   <prefix>_DATE          the date of that version, YYYY-MM-DD
#   <prefix>_RFC2822_DATE  the same moment as a Debian change log dates it
#   <prefix>_EPOCH         the same moment in seconds since 1970 (what
#                          SOURCE_DATE_EPOCH holds for a reproducible build)
#   <prefix>_SNAPSHOT      the commit's short hash for a snapshot, else empty
#   <prefix>_DEPENDS       the git files whose change means another version
#
# Also runs as a script: cmake -DSOURCE_DIR=<tree> -DRELEASE=<x.y.z> -P
# VexmoraVersion.cmake prints the package version.

function(vex_tree_version source_dir release prefix)
  set(_version "${release}")
  set(_snapshot "")
  set(_depends "")
  set(_epoch "")
  find_program(VEX_GIT_EXECUTABLE git)
  if(VEX_GIT_EXECUTABLE)
    execute_process(COMMAND "${VEX_GIT_EXECUTABLE}" -C "${source_dir}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE _top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _failed)
    if(NOT _failed)
      file(REAL_PATH "${_top}" _top)
      file(REAL_PATH "${source_dir}" _source)
    endif()
    # Only the tree's own history counts, never a repository it sits in.
    if(NOT _failed AND _top STREQUAL _source)
      set(_git "${VEX_GIT_EXECUTABLE}" -C "${source_dir}")
      execute_process(COMMAND ${_git} log -1 --format=%ct%n%H
                      OUTPUT_VARIABLE _head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _failed)
      execute_process(COMMAND ${_git} tag --points-at HEAD --list "v${release}"
                      OUTPUT_VARIABLE _tag OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # What moves with a commit: the reflog of HEAD, else the branch's ref.
      execute_process(COMMAND ${_git} rev-parse --symbolic-full-name HEAD
                      OUTPUT_VARIABLE _branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      foreach(_path logs/HEAD HEAD packed-refs ${_branch})
        execute_process(COMMAND ${_git} rev-parse --git-path ${_path}
                        OUTPUT_VARIABLE _file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(_file AND NOT IS_ABSOLUTE "${_file}")
          set(_file "${source_dir}/${_file}")
        endif()
        if(_file AND EXISTS "${_file}")
          list(APPEND _depends "${_file}")
        endif()
      endforeach()
      if(NOT _failed AND _head MATCHES "^([0-9]+)\n([0-9a-f]+)$")
        set(_epoch "${CMAKE_MATCH_1}")
        set(_commit "${CMAKE_MATCH_2}")
        set(_tagged OFF)
        if(_tag STREQUAL "v${release}")
          set(_tagged ON)
        endif()
      endif()
    endif()
  endif()
  # An archive of a commit: "<commit time> <hash> <its refs>", the refs as
  # `git log --format=%D` names them ("HEAD -> main, tag: v1.0.0").
  set(_archive_commit "${source_dir}/cmake/archive-commit")
  if(NOT _epoch AND EXISTS "${_archive_commit}")
    file(STRINGS "${_archive_commit}" _line LIMIT_COUNT 1)
    if(_line MATCHES "^([0-9]+) ([0-9a-f]+)( (.*))?$")
      set(_epoch "${CMAKE_MATCH_1}")
      set(_commit "${CMAKE_MATCH_2}")
      string(REPLACE ", " ";" _refs "${CMAKE_MATCH_4}")
      list(FIND _refs "tag: v${release}" _found)
      set(_tagged OFF)
      if(_found GREATER -1)
        set(_tagged ON)
      endif()
    endif()
  endif()
  if(_epoch AND NOT _tagged)
    # Ten digits of the hash, whatever git would abbreviate it to: a
    # shallow clone knows fewer objects and would pick a shorter one.
    string(SUBSTRING "${_commit}" 0 10 _hash)
    set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
    string(TIMESTAMP _moment "%Y%m%d%H%M%S" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
    set(_version "${release}+git${_moment}.${_hash}")
    set(_snapshot "${_hash}")
  endif()
  # The moment of the version: the commit's, else the release file's (a
  # tarball keeps the files' times).
  if(NOT _epoch)
    file(TIMESTAMP "${source_dir}/CMakeLists.txt" _epoch "%s" UTC)
  endif()
  # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set.
  set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
  string(TIMESTAMP _date "%Y-%m-%d" UTC)
  string(TIMESTAMP _rfc2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
  set(${prefix}_VERSION "${_version}" PARENT_SCOPE)
  set(${prefix}_DATE "${_date}" PARENT_SCOPE)
  set(${prefix}_RFC2822_DATE "${_rfc2822}" PARENT_SCOPE)
  set(${prefix}_EPOCH "${_epoch}" PARENT_SCOPE)
  set(${prefix}_SNAPSHOT "${_snapshot}" PARENT_SCOPE)
  set(${prefix}_DEPENDS "${_depends}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vex_tree_version("${SOURCE_DIR}" "${RELEASE}" _VEX)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${_VEX_VERSION}")
endif()
