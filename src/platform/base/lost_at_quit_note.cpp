#include "platform/base/lost_at_quit_note.h"

#include "platform/base/user_folders.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vex::platform {

namespace {

QStringList notePaths(const QString& noteName) {
  QStringList paths;
  for (const QString& folder : {userDataFolder(), userCacheFolder()}) {
    if (!folder.isEmpty()) paths << folder + QLatin1Char('/') + noteName;
  }
  return paths;
}

int readCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return std::max(0, file.readAll().trimmed().toInt());
}

}  // namespace

bool replaceFilePrivately(const QString& path, const QByteArray& bytes, QString* error) {
  const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".tmp"));
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  ::fchmod(fd, 0600);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (!written || std::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(written ? errno : saved)));
    ::unlink(temporary.constData());
    return false;
  }
  return true;
}

bool addToLostAtQuitNote(const QString& noteName, int count) {
  if (count <= 0) return true;
  for (const QString& path : notePaths(noteName)) {
    if (!ensureFolder(QFileInfo(path).path())) continue;
    if (replaceFilePrivately(path, QByteArray::number(readCount(path) + count) + '\n')) return true;
  }
  return false;
}

int takeLostAtQuitNote(const QString& noteName) {
  int lost = 0;
  for (const QString& path : notePaths(noteName)) {
    if (!QFile::exists(path)) continue;
    lost += readCount(path);
    QFile::remove(path);
  }
  return lost;
}

}  // namespace vex::platform
