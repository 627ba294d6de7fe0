#include "automation/request_path_check.h"

#include "automation/action_consent.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace vex::automation {

namespace {

constexpr size_t kShownPathBytes = 160;

// File systems whose files live on another machine.
bool isNetworkFileSystem(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x5346414F:  // AFS
    case 0x564C:      // NCP
    case 0x73757245:  // Coda
    case 0x01021997:  // 9P
      return true;
    default:
      return false;
  }
}

bool onNetworkFileSystem(int descriptor) {
  struct statfs info {};
  return ::fstatfs(descriptor, &info) == 0 && isNetworkFileSystem(static_cast<long>(info.f_type));
}

// An open descriptor, closed when it goes.
struct Descriptor {
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() { if (fd >= 0) ::close(fd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd; }
  const int fd;
};

// realpath(3); empty with errno set when it fails.
std::string resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> out(::realpath(path.c_str(), nullptr), &std::free);
  return out ? std::string(out.get()) : std::string();
}

PathCheck refused(int result, std::string_view why, std::string_view path) {
  PathCheck check;
  check.result = result;
  check.reason = std::string(why) + ": " + pathForMessage(path);
  return check;
}

// Why no file can ever have this path, which the path alone tells: a name
// longer than a file system holds (NAME_MAX bytes), or a path longer than the
// system takes (PATH_MAX bytes with its terminating zero). Empty when neither.
std::string_view lengthFault(std::string_view path) {
  if (path.size() >= PATH_MAX) return "path too long";
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end - start > NAME_MAX) return "file name too long";
    start = end + 1;
  }
  return {};
}

PathCheck usable(std::string canonical) {
  PathCheck check;
  check.canonical = std::move(canonical);
  return check;
}

}  // namespace

std::string pathForMessage(std::string_view path) {
  if (path.size() <= kShownPathBytes) return visibleText(path);
  // Cut on character boundaries: never inside a UTF-8 sequence.
  size_t head = kShownPathBytes / 2;
  while (head > 0 && (static_cast<unsigned char>(path[head]) & 0xC0) == 0x80) --head;
  size_t tail = path.size() - kShownPathBytes / 2;
  while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80) ++tail;
  return visibleText(path.substr(0, head)) + "…" + visibleText(path.substr(tail)) + " (" +
         std::to_string(path.size()) + " bytes)";
}

PathCheck checkRequestInputPath(std::string_view path, bool folderAllowed) {
  if (path.empty()) return refused(4, "not found", path);
  if (isDeviceOrNetworkPath(path)) return refused(5, "device and network paths are refused", path);
  if (const std::string_view fault = lengthFault(path); !fault.empty()) return refused(2, fault, path);
  const std::string raw(path);
  const std::string canonical = resolved(raw);
  if (canonical.empty()) {
    if (errno == EACCES) return refused(5, "not readable", path);
    return refused(4, "not found", path);
  }
  if (isSystemFolderPath(canonical)) return refused(5, "system paths are refused", path);
  // Judged on the opened file, without blocking: a FIFO or a device never
  // hangs the check.
  Descriptor in(::open(canonical.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return refused(4, "not found", path);
    if (errno == EACCES || errno == EPERM) return refused(5, "not readable", path);
    return refused(5, folderAllowed ? "not a regular file or folder" : "not a regular file", path);
  }
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return refused(4, "not found", path);
  if (!S_ISREG(info.st_mode) && !(folderAllowed && S_ISDIR(info.st_mode)))
    return refused(5, folderAllowed ? "not a regular file or folder" : "not a regular file", path);
  if (onNetworkFileSystem(in.get())) return refused(5, "network paths are refused", path);
  return usable(canonical);
}

PathCheck checkRequestOutputPath(std::string_view path) {
  if (isDeviceOrNetworkPath(path)) return refused(5, "device and network paths are refused", path);
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (slash == std::string_view::npos || name.empty() || name == "." || name == "..")
    return refused(2, "Output paths must name a file", path);
  if (const std::string_view fault = lengthFault(path); !fault.empty()) return refused(2, fault, path);
  const std::string folder = slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
  const std::string canonicalFolder = resolved(folder);
  if (canonicalFolder.empty()) return refused(8, "output folder not found", path);
  if (isSystemFolderPath(canonicalFolder)) return refused(5, "system paths are refused", path);
  Descriptor in(::open(canonicalFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) return refused(8, "output folder not found", path);
  if (onNetworkFileSystem(in.get())) return refused(5, "network paths are refused", path);
  std::string target = canonicalFolder == "/" ? "/" : canonicalFolder + "/";
  target.append(name);
  // The folder's links may make the whole longer than the path as given.
  if (target.size() >= PATH_MAX) return refused(2, "path too long", path);
  // Anything already there (a file, a FIFO, a link, even a dangling one)
  // stays untouched: result files are only ever new files.
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) return refused(8, "output target already exists", path);
  return usable(std::move(target));
}

}  // namespace vex::automation
