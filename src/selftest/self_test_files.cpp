/*
 * Writes the diagnostics' output with plain POSIX calls, so that a name already taken makes
 * creation itself fail. Both functions report failure only through their return value, false or an
 * empty path.
 */
#include "selftest/self_test_files.h"

#include "platform/base/user_folders.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::selftest {

bool writePngExclusively(const QString& path, const QImage& image) {
  if (path.isEmpty() || image.isNull()) return false;
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  const QByteArray name = QFile::encodeName(path);
  // The test for an existing name and the creation are one step in the kernel, so nothing can take
  // the name in between.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  qsizetype written = 0;
  // write may accept fewer bytes than asked, so the loop goes on from the count reached. An
  // interrupted call is repeated; any other error leaves the count short.
  while (written < png.size()) {
    const ssize_t n = ::write(fd, png.constData() + written, static_cast<size_t>(png.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
  // fsync brings out errors of delayed writing before success is reported.
  const bool ok = written == png.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) ::unlink(name.constData());
  return ok;
}

QString makePrivateSelfTestFolder(const QString& prefix) {
  const QString parent = platform::privateTemporaryFolder();
  if (parent.isEmpty()) return {};
  const QString folder = parent + QLatin1Char('/') + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) return {};
  return folder;
}

}  // namespace vex::selftest
