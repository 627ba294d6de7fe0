#include "capture/output/capture_output_files.h"

#include "app/text/localized_text.h"
#include "app/text/system_error_text.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::capture {
namespace {

bool fail(CaptureOutputError* error, int code, const QString& message) {
  if (error) *error = CaptureOutputError{QString::fromLatin1(kCaptureOutputErrorDomain), code, message};
  return false;
}

// A message of the table in the UI language, the path filled in.
QString pathText(const char* chinese, const QString& path) {
  return app::localizedFormattedText(QString::fromUtf8(chinese), {path});
}

// What failed and the system's reason, both in the UI language.
QString errnoText(const QString& what, int savedErrno) {
  return app::localizedFormattedText(QStringLiteral("%@：%@"), {what, app::systemErrorText(savedErrno)});
}

CaptureFileCalls& calls() {
  static CaptureFileCalls current;
  return current;
}

bool writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = calls().write(fd, data, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= n;
  }
  return true;
}

// The process's umask, read without changing it (umask(2) can only set it,
// and setting it for a moment would race with files other threads create).
mode_t currentUmask() {
  // /proc files report no size: read until the end, not up to a size.
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    QByteArray status;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) status.append(chunk, n);
    ::close(fd);
    const qsizetype at = status.indexOf("\nUmask:");
    if (at >= 0) {
      const qsizetype end = status.indexOf('\n', at + 1);
      bool ok = false;
      const uint value = status.mid(at + 7, end < 0 ? -1 : end - at - 7).trimmed().toUInt(&ok, 8);
      if (ok) return mode_t(value & 0777);
    }
  }
  return 022;
}

// Writes the whole file, syncs it, gives it `finalMode` (when not 0) and closes it; a file that could not be
// written whole is removed (it is one this call created).
bool writeAndClose(int fd, const QByteArray& name, const QString& path, const QByteArray& bytes,
                   CaptureOutputError* error, mode_t finalMode = 0) {
  bool written = writeAll(fd, bytes) && ::fsync(fd) == 0 && (finalMode == 0 || ::fchmod(fd, finalMode) == 0);
  const int writeErrno = errno;
  if (::close(fd) != 0) written = false;
  if (written) return true;
  ::unlink(name.constData());
  return fail(error, 3, errnoText(pathText("无法写入 %@", path), writeErrno));
}

// File systems without hard links (FAT, exFAT, many network and FUSE mounts)
// answer link(2) with one of these although the target does not exist.
bool linksRefused(int savedErrno) {
  return savedErrno == EPERM || savedErrno == ENOTSUP || savedErrno == EOPNOTSUPP || savedErrno == ENOSYS;
}

// The same no-replace guarantee without a link: O_EXCL creates the name or
// fails, and a write that fails removes the file this call created.
bool createExclusively(const QString& path, const QByteArray& bytes, CaptureOutputError* error) {
  const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return fail(error, 4, pathText("%@ 处已有文件", path));
    return fail(error, 5, errnoText(pathText("无法创建 %@", path), errno));
  }
  return writeAndClose(fd, target, path, bytes, error);
}

}  // namespace

mode_t userFileMode() { return 0666 & ~currentUmask(); }

CaptureFileCalls setCaptureFileCallsForTesting(CaptureFileCalls replacement) {
  const CaptureFileCalls previous = calls();
  calls() = replacement;
  return previous;
}

QByteArray encodePng(const QImage& image, int zlibLevel) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  QImageWriter writer(&buffer, "png");
  // Qt's PNG writer maps quality q to zlib level (100 − q) / 11.
  if (zlibLevel >= 0 && zlibLevel <= 9) writer.setQuality(100 - zlibLevel * 11);
  if (!writer.write(image)) return {};
  return bytes;
}

bool writeFileReplacingAtomically(const QString& path, const QByteArray& bytes, CaptureOutputError* error) {
  if (path.isEmpty()) return fail(error, 1, app::localizedText(QStringLiteral("没有保存位置")));
  // A link the user chose is followed: the file it points at is replaced.
  QFileInfo target(path);
  if (target.isSymLink()) target = QFileInfo(target.symLinkTarget());
  const QByteArray name = QFile::encodeName(target.absoluteFilePath());
  QByteArray temporary = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                           QStringLiteral(".vexmora-XXXXXX"));
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(error, 2, errnoText(pathText("无法在 %@ 中创建文件", target.absolutePath()), errno));
  // The replaced file keeps the mode the user gave it; a new one gets the
  // mode every other new file of theirs gets.
  struct stat existing {};
  const mode_t mode = ::stat(name.constData(), &existing) == 0 ? mode_t(existing.st_mode & 07777) : userFileMode();
  if (!writeAndClose(fd, temporary, path, bytes, error, mode)) return false;
  if (::rename(temporary.constData(), name.constData()) != 0) {
    const int renameErrno = errno;
    ::unlink(temporary.constData());
    return fail(error, 3, errnoText(pathText("无法写入 %@", path), renameErrno));
  }
  return true;
}

bool writeFileWithoutOverwriting(const QString& path, const QByteArray& bytes, CaptureOutputError* error) {
  if (path.isEmpty()) return fail(error, 1, app::localizedText(QStringLiteral("没有保存位置")));
  const QFileInfo target(path);
  // The temporary file lives in the target's folder so that link(2) stays on one file system.
  QByteArray temporary = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                           QStringLiteral(".vexmora-XXXXXX"));
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(error, 2, errnoText(pathText("无法在 %@ 中创建文件", target.absolutePath()), errno));
  // The temporary name is private while it is written; the file the user
  // gets has the mode every other new file of theirs gets.
  if (!writeAndClose(fd, temporary, path, bytes, error, userFileMode())) return false;
  // Unlike rename, link refuses an existing name: a file already at the target is never touched.
  const int linked = calls().link(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData());
  const int linkErrno = errno;
  ::unlink(temporary.constData());
  if (linked != 0) {
    if (linkErrno == EEXIST) return fail(error, 4, pathText("%@ 处已有文件", path));
    if (linksRefused(linkErrno)) return createExclusively(path, bytes, error);
    return fail(error, 5, errnoText(pathText("无法创建 %@", path), linkErrno));
  }
  return true;
}

}  // namespace vex::capture
