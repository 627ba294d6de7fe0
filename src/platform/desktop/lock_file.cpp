/*
 * Takes a non-blocking flock on a file and hands the open descriptor to the caller, who holds the
 * lock by keeping it open. The folder is made first, then the file is opened, checked and locked.
 * LockAttempt starts out as Failed, so an early return needs to set only the message.
 */
#include "platform/desktop/lock_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::platform {
namespace {

std::string errorText(int error) { return std::strerror(error); }

// mkdir -p with mode 0700 for the folders it creates; existing folders are
// left as they are.
bool makeFolders(const std::string& path, int* error) {
  if (path.empty()) {
    *error = ENOENT;
    return false;
  }
  std::string partial;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one is skipped.
    partial = path.substr(0, slash);
    start = slash + 1;
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = errno;
      return false;
    }
  }
  // EEXIST is also what mkdir reports for a plain file, so the final path still has to prove
  // itself a folder.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    *error = errno;
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    *error = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

LockAttempt acquireExclusiveFileLock(const std::string& folder, const std::string& fileName) {
  LockAttempt attempt;
  int error = 0;
  if (!makeFolders(folder, &error)) {
    attempt.message = "[Vexmora] 无法创建单实例锁目录，继续启动: " + errorText(error);
    return attempt;
  }
  const std::string path = folder + "/" + fileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    attempt.message = "[Vexmora] 无法打开单实例锁，继续启动: " + errorText(errno);
    return attempt;
  }
  struct stat info {};
  // Checking the descriptor rather than the path examines the very file that will be locked.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    attempt.message = "[Vexmora] 单实例锁文件校验失败，继续启动";
    return attempt;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    attempt.outcome = LockOutcome::Acquired;
    attempt.fileDescriptor = fd;
    return attempt;
  }
  // Saved because close() may overwrite errno.
  const int lockError = errno;
  ::close(fd);
  // A lock held elsewhere is an expected outcome, so it carries no message.
  if (lockError == EWOULDBLOCK) {
    attempt.outcome = LockOutcome::HeldElsewhere;
    return attempt;
  }
  attempt.message = "[Vexmora] 无法获取单实例锁，继续启动: " + errorText(lockError);
  return attempt;
}

void releaseFileLock(int fileDescriptor) {
  if (fileDescriptor < 0) return;
  ::flock(fileDescriptor, LOCK_UN);
  ::close(fileDescriptor);
}

}  // namespace vex::platform
