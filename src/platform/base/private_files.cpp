/*
 * Replaces files so that the target name holds either the old contents or the complete new ones.
 * The bytes go into a temporary file beside the target, are synced, and then take its name by a
 * rename; a failed step removes the temporary file, and a separate sweep removes those left by a
 * killed process.
 */
#include "platform/base/private_files.h"

#include "platform/base/user_folders.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vex::platform {

namespace {

// An errno of 0 would read as success, so it is reported as an input/output error.
QString reason(const QString& path, int errnoValue) {
  return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errnoValue ? errnoValue : EIO)));
}

}  // namespace

bool ensurePrivateFolder(const QString& folder) {
  if (folder.isEmpty() || !ensureFolder(folder)) return false;
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  return true;
}

bool replaceFilePrivately(const QString& path, const std::function<bool(QFileDevice& file)>& write, QString* error) {
  const QByteArray temporary = QFile::encodeName(path + QLatin1String(kPrivateTemporarySuffix));
  // The mode applies only when this call creates the file; a leftover one keeps its old mode until
  // the fchmod.
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = reason(path, errno);
    return false;
  }
  ::fchmod(fd, 0600);
  QFile file;
  // The descriptor stays ours, because it is still needed for fsync after QFile has closed.
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temporary.constData());
    if (error) *error = reason(path, saved);
    return false;
  }
  // Clears stale values, so that a 0 afterwards means the failure has only QFile's own text.
  errno = 0;
  bool written = write(file) && file.flush();
  int saved = errno;
  // Fetched before close(), which resets the error string.
  const QString failure = file.errorString();
  file.close();
  // Synced before the rename, or a crash could leave the new name on data that never reached the
  // disk.
  if (written && ::fsync(fd) != 0) {
    written = false;
    saved = errno;
  }
  ::close(fd);
  if (written && std::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    written = false;
    saved = errno;
  }
  if (!written) {
    if (error) *error = saved ? reason(path, saved) : QStringLiteral("%1: %2").arg(path, failure);
    ::unlink(temporary.constData());
  }
  return written;
}

bool replaceFilePrivately(const QString& path, const QByteArray& bytes, QString* error) {
  return replaceFilePrivately(path, [&bytes](QFileDevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

int removeLeftoverTemporaryFiles(const QString& folder) {
  if (folder.isEmpty()) return 0;
  const QDir dir(folder);
  int removed = 0;
  const QStringList names = dir.entryList({QStringLiteral("*") + QLatin1String(kPrivateTemporarySuffix)},
                                          QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    struct stat info {};
    // lstat describes a link itself, not its target, so links are skipped.
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(path.constData()) == 0) ++removed;
  }
  return removed;
}

}  // namespace vex::platform
