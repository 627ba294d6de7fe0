/*
 * Creates, copies and reads files through raw descriptors, judging an input by what was opened
 * rather than by its name. Writing and copying both end in writeFileWithoutOverwriting, which
 * removes the new file if a later step fails. readInputFile relies on openInputFile for the type
 * and size checks, then reads under the same limit. Descriptor closes files on early returns;
 * release hands ownership on.
 */
#include "automation/result_files.h"

#include "platform/base/system_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vex::automation {

namespace {

// write may take fewer bytes than offered, so the loop continues from where it stopped. A return
// of zero counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, const char* data, size_t size) {
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string errnoText(int code) { return std::strerror(code); }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // The field becomes -1 so the destructor does not close a number the system may already have
  // given to another file.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

int openInput(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

bool writeFileWithoutOverwriting(const std::string& path, std::string_view bytes, std::string* error) {
  if (path.empty()) {
    setError(error, "empty path");
    return false;
  }
  // O_EXCL makes the existence test and the creation one step, and fails even on a dangling link.
  // Only after this succeeds may the path be unlinked.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    setError(error, errnoText(errno));
    return false;
  }
  Descriptor file(fd);
  // The umask must not make the result unreadable to the user's other tools.
  const bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes.data(), bytes.size());
  // Saved now because the close below may change errno.
  const int code = errno;
  // close can report a write error that came late, so its result counts as well.
  const bool closed = ::close(file.release()) == 0;
  if (!ok || !closed) {
    ::unlink(path.c_str());  // only the file this call created
    setError(error, errnoText(ok ? errno : code));
    return false;
  }
  return true;
}

bool writeAutomationJSON(const std::string& path, std::string_view document) {
  if (path.empty()) return false;
  std::string error;
  if (writeFileWithoutOverwriting(path, document, &error)) return true;
  platform::logLine("写入自动化 JSON 失败: " + error);
  return false;
}

bool copyFileWithoutOverwriting(const std::string& source, const std::string& target, std::string* error) {
  Descriptor in(openInput(source));
  struct stat info {};
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    setError(error, in.get() < 0 ? errnoText(errno) : "not a regular file");
    return false;
  }
  // The source is read in full before the target is created, so a read error leaves no target
  // behind.
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0) {
      setError(error, errnoText(errno));
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return writeFileWithoutOverwriting(target, bytes, error);
}

InputOpenStatus checkInputPath(const std::string& path, bool folderAllowed) {
  Descriptor in(openInput(path));
  // ENXIO means something is there that cannot be opened as a file, such as a socket. Other
  // failures, a denied permission included, count as Missing.
  if (in.get() < 0) return errno == ENXIO ? InputOpenStatus::NotAllowed : InputOpenStatus::Missing;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return InputOpenStatus::Missing;
  if (S_ISREG(info.st_mode) || (folderAllowed && S_ISDIR(info.st_mode))) return InputOpenStatus::Ok;
  return InputOpenStatus::NotAllowed;
}

InputOpenStatus openInputFile(const std::string& path, uint64_t maxBytes, int* descriptor) {
  Descriptor in(openInput(path));
  if (in.get() < 0) return errno == ENXIO ? InputOpenStatus::NotAllowed : InputOpenStatus::Missing;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return InputOpenStatus::Missing;
  if (!S_ISREG(info.st_mode)) return InputOpenStatus::NotAllowed;
  // A file of exactly maxBytes passes. The type is tested first because st_size is a content
  // length only for regular files.
  if (static_cast<uint64_t>(info.st_size) > maxBytes) return InputOpenStatus::TooLarge;
  // A regular file: reads may block from here on.
  const int flags = ::fcntl(in.get(), F_GETFL);
  if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return InputOpenStatus::Missing;
  *descriptor = in.release();
  return InputOpenStatus::Ok;
}

InputOpenStatus readInputFile(const std::string& path, uint64_t maxBytes, std::string* bytes) {
  int fd = -1;
  const InputOpenStatus opened = openInputFile(path, maxBytes, &fd);
  if (opened != InputOpenStatus::Ok) return opened;
  Descriptor in(fd);
  struct stat info {};
  std::string out;
  if (::fstat(in.get(), &info) == 0) out.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return InputOpenStatus::Missing;
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
    // The file may have grown since openInputFile measured it, so the limit is tested again after
    // each chunk.
    if (out.size() > maxBytes) return InputOpenStatus::TooLarge;
  }
  // Set only after a complete read; on failure the caller's string keeps its old content.
  if (bytes) *bytes = std::move(out);
  return InputOpenStatus::Ok;
}

}  // namespace vex::automation
