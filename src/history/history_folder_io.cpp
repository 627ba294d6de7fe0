/*
 * Works on the files of one folder through a descriptor kept open for the object's life, so each
 * name is looked up in that very folder even if its path is renamed meanwhile. HistoryFolder::open
 * obtains the descriptor, a move hands it on and the destructor closes it. New content is written
 * under a temporary name, flushed and renamed into place. Failures come back as false or an empty
 * optional, with errno passed out directly or turned into text by describe.
 */
#include "history/history_folder_io.h"

#include "history/content/pin_content.h"
#include "platform/base/png_wholeness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vex::history {

std::optional<QByteArray> folderPathBytes(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return vex::history::losslessUtf8(path, true);
}

HistoryFolder::~HistoryFolder() {
  if (fd_ >= 0) ::close(fd_);
}

HistoryFolder::HistoryFolder(HistoryFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  // The moved-from object gives up its descriptor, or its destructor would close the one now held
  // here.
  other.fd_ = -1;
}

HistoryFolder& HistoryFolder::operator=(HistoryFolder&& other) noexcept {
  // A self-move would otherwise close the descriptor and then go on using its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

std::optional<HistoryFolder> HistoryFolder::open(const QString& path, int* errnoValue) {
  auto bytes = folderPathBytes(path);
  if (!bytes) {
    if (errnoValue) *errnoValue = EINVAL;
    return std::nullopt;
  }
  // O_DIRECTORY refuses a plain file. O_NOFOLLOW is left out on purpose of the path being allowed
  // to be a link, and O_CLOEXEC keeps the descriptor out of programs started later.
  const int fd = ::open(bytes->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errnoValue) *errnoValue = errno;
    return std::nullopt;
  }
  HistoryFolder folder;
  folder.fd_ = fd;
  folder.path_ = path;
  return folder;
}

QString HistoryFolder::pathOf(const std::string& name) const {
  QString full = path_;
  // "/a" and "/a/" both give "/a/x" for the name x.
  if (!full.endsWith(u'/')) full += u'/';
  return full + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString HistoryFolder::describe(const std::string& name, int errnoValue) const {
  // The callers pass errno by value, so the string work below cannot change it. They come here
  // only when given an error pointer, so a failure without one leaves lastErrno_ as it was.
  lastErrno_ = errnoValue;
  return QStringLiteral("%1: %2").arg(pathOf(name), QString::fromLocal8Bit(std::strerror(errnoValue)));
}

std::optional<HistoryFolder::Listing> HistoryFolder::list(bool includeHidden, int* errnoValue) const {
  // Opened anew instead of duplicated: a duplicate shares its read position with fd_, so a second
  // listing would start where the first one ended.
  const int copy = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) {
    if (errnoValue) *errnoValue = errno;
    return std::nullopt;
  }
  // From here on the stream owns the descriptor and closedir closes it. Only when fdopendir fails
  // must it be closed by hand.
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    if (errnoValue) *errnoValue = errno;
    ::close(copy);
    return std::nullopt;
  }
  // Offsets, not pointers: the name buffer may move while it grows.
  struct Found {
    size_t offset;
    size_t length;
    bool regular;
  };
  std::vector<Found> found;
  Listing listing;
  listing.names.reserve(64 * 1024);
  // readdir returns null both at the end and on an error, and only errno tells the two apart.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!includeHidden && name[0] == '.') continue;
    bool regular = false;
    if (entry->d_type == DT_REG) {
      regular = true;
    } else if (entry->d_type == DT_UNKNOWN) {
      // Some file systems do not report a type, so these names cost a stat each. A link is judged
      // as a link and thus not regular.
      struct stat st {};
      regular = ::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    const size_t length = std::strlen(name);
    found.push_back({listing.names.size(), length, regular});
    // The closing NUL is copied too, so a view's data() also works as a C string. The names "a"
    // and "bc" get the offsets 0 and 2.
    listing.names.insert(listing.names.end(), name, name + length + 1);
  }
  // Taken before closedir, which may set errno itself.
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) {
    if (errnoValue) *errnoValue = readError;
    return std::nullopt;
  }
  // The buffer has its final size now, so views into it can be made. Moving the listing keeps them
  // valid; a copy's views would still point into the first listing's buffer.
  listing.items.reserve(found.size());
  for (const Found& f : found) {
    listing.items.push_back({std::string_view(listing.names.data() + f.offset, f.length), f.regular});
  }
  return listing;
}

// None means that the file cannot be opened or is not regular; false means a regular file that
// does not look whole.
std::optional<bool> HistoryFolder::pngLooksWhole(const std::string& name) const {
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool whole = regular && platform::pngFileLooksWhole(fd).has_value();
  ::close(fd);
  if (!regular) return std::nullopt;
  return whole;
}

std::optional<QByteArray> HistoryFolder::readBounded(const std::string& name, size_t limit,
                                                     bool* missing, bool knownRegular) const {
  if (missing) *missing = false;
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Other failures, such as a link or a denied access, leave missing false, so a caller can tell
    // "not there" from "not readable".
    if (missing && errno == ENOENT) *missing = true;
    return std::nullopt;
  }
  size_t expected = 4096;
  if (!knownRegular) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::nullopt;
    }
    expected = static_cast<size_t>(std::max<off_t>(st.st_size, 0));
  }
  // The size is a hint only (the file may grow): never read more than
  // limit + 1 bytes, and a read that returns less than asked has met the end
  // of a regular file.
  const size_t want = limit + 1;
  QByteArray data;
  // One byte more than expected, so that a file of unchanged size ends in a short read at once.
  // With 100 bytes and a limit of 1000, the buffer holds 101, the read returns 100 and the loop
  // stops without a second call.
  data.resize(static_cast<qsizetype>(std::min(want, expected + 1)));
  size_t got = 0;
  while (got < want) {
    if (got == static_cast<size_t>(data.size())) {
      // Reached when the file is longer than expected. A full buffer of 4097 bytes grows to 12290,
      // or to want if that is less.
      data.resize(static_cast<qsizetype>(std::min(want, got * 2 + 4096)));
    }
    const size_t room = static_cast<size_t>(data.size()) - got;
    const ssize_t n = ::read(fd, data.data() + got, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    got += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < room) break;
  }
  ::close(fd);
  // Having got limit + 1 bytes proves the file too long; it is refused, not cut down to the limit.
  if (got > limit) return std::nullopt;
  data.truncate(static_cast<qsizetype>(got));
  return data;
}

bool HistoryFolder::isRegularFile(const std::string& name) const {
  struct stat st {};
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool HistoryFolder::exists(const std::string& name) const {
  struct stat st {};
  // Links count by themselves, even when their target is gone, and so do folders. A stat that
  // fails for another reason also gives false.
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool HistoryFolder::writeNew(const std::string& name, const QByteArray& data, QString* error) const {
  // Together with O_EXCL below this ensures that the bytes go into a new file: if the name is
  // taken again in between, the open fails instead of writing into what is there.
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
    if (error) *error = describe(name, errno);
    return false;
  }
  const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = describe(name, errno);
    return false;
  }
  const char* p = data.constData();
  size_t left = static_cast<size_t>(data.size());
  int failure = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    // write may take only part of the bytes; the loop goes on with the rest.
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Flushed before the rename that publishes it, so a power cut cannot leave
  // an empty file under the final name.
  if (failure == 0 && ::fdatasync(fd) != 0) failure = errno;
  // close can report a write error that came late. An earlier failure is kept, as it is the cause.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlinkat(fd_, name.c_str(), 0);
    if (error) *error = describe(name, failure);
    return false;
  }
  return true;
}

bool HistoryFolder::writeAtomically(const std::string& name, const std::string& temporaryName,
                                    const QByteArray& data, QString* error) const {
  if (!writeNew(temporaryName, data, error)) return false;
  // Both names lie in the same folder, so the rename replaces the old file in one step and a
  // reader finds either the old or the new content.
  if (!rename(temporaryName, name, error)) {
    ::unlinkat(fd_, temporaryName.c_str(), 0);
    return false;
  }
  return true;
}

bool HistoryFolder::rename(const std::string& from, const std::string& to, QString* error) const {
  if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) {
    if (error) *error = describe(from, errno);
    return false;
  }
  return true;
}

bool HistoryFolder::removeIfPresent(const std::string& name, QString* error, int* errnoValue) const {
  if (::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  // Kept in a variable because it is handed out twice, and the calls between could change errno.
  const int e = errno;
  if (errnoValue) *errnoValue = e;
  if (error) *error = describe(name, e);
  return false;
}

}  // namespace vex::history
