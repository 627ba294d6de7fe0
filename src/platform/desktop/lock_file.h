#pragma once

#include <string>

namespace vex::platform {

// An exclusive advisory lock (flock) on a regular file, held as long as its
// descriptor stays open; the kernel drops it when the process dies.
enum class LockOutcome {
  Acquired,      // descriptor holds the lock
  HeldElsewhere, // another open file description holds it
  Failed,        // anything else; `message` says what
};

struct LockAttempt {
  LockOutcome outcome = LockOutcome::Failed;
  int fileDescriptor = -1;
  std::string message;  // log line for Failed, empty otherwise
};

// Creates `folder` (and missing parents, mode 0700), opens `folder/fileName`
// (created with mode 0600, close-on-exec), checks that it is a regular file
// owned by the effective user and tries LOCK_EX | LOCK_NB on it.
LockAttempt acquireExclusiveFileLock(const std::string& folder, const std::string& fileName);

// Unlocks and closes a descriptor returned by acquireExclusiveFileLock; the
// file stays on disk. Negative descriptors are ignored.
void releaseFileLock(int fileDescriptor);

}  // namespace vex::platform
