/*
 * Encodes the image as a PNG under a hidden temporary name in the target folder, then claims a
 * dated name with a move that fails when the name is taken. The hooks supply the clock, the names
 * and the number of tries, while saveImageForSmartPaste keeps the checks and the order of steps. A
 * taken name leads to the next try; another failure ends the save with a domain code or an errno.
 */
#include "history/smart_paste/smart_paste_save.h"

#include "capture/output/screenshot_file_name.h"

#include <QDateTime>
#include <QFile>
#include <QImageWriter>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// For C library headers that lack the flag; the value is the kernel's own bit for renameat2.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace vex::history {

namespace {

SmartPasteError domainError(int code, const char* message) {
  return {QString::fromLatin1(kSmartPasteErrorDomain), code, QString::fromUtf8(message)};
}

SmartPasteError posixError(int code) {
  return {QStringLiteral("posix"), code, QString::fromLocal8Bit(std::strerror(code))};
}

// Moves `from` to `to` only when `to` does not exist: renameat2 where the
// file system has it, else a hard link (which fails on an existing name)
// followed by removing the temporary name.
int renameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
  if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
  const int e = errno;
  // These three mean that the flagged rename is not supported here, so the link is tried. EEXIST
  // goes back unchanged, because the caller takes it as the cue for another name.
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
  if (::link(from.constData(), to.constData()) != 0) return errno;
  ::unlink(from.constData());
  return 0;
}

}  // namespace

bool smartPasteFolderIsWritable(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QByteArray path = QFile::encodeName(folder);
  struct stat info {};
  // Creating an entry in a folder takes search permission as well as write permission, hence X_OK
  // beside W_OK.
  return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(path.constData(), W_OK | X_OK) == 0;
}

SmartPasteSaveHooks standardSmartPasteSaveHooks() {
  SmartPasteSaveHooks hooks;
  hooks.localTime = []() -> std::optional<SmartPasteLocalTime> {
    const QDateTime now = QDateTime::currentDateTime();
    if (!now.isValid()) return std::nullopt;
    return SmartPasteLocalTime{now.date().year(),   now.date().month(),  now.date().day(),
                               now.time().hour(),   now.time().minute(), now.time().second()};
  };
  hooks.nextFileName = [](const SmartPasteLocalTime& t) -> std::optional<QString> {
    char name[128];
    if (!capture::screenshotFileNameWithSequence(name, sizeof name, uint32_t(t.year), uint32_t(t.month),
                                                 uint32_t(t.day), uint32_t(t.hour), uint32_t(t.minute),
                                                 uint32_t(t.second))) {
      return std::nullopt;
    }
    return QString::fromUtf8(name);
  };
  return hooks;
}

std::optional<QString> saveImageForSmartPaste(const QImage& image, const QString& folder,
                                              const SmartPasteSaveHooks& hooks, SmartPasteError* error) {
  SmartPasteError failure;
  const auto fail = [&](SmartPasteError e) -> std::optional<QString> {
    if (error) *error = std::move(e);
    return std::nullopt;
  };
  if (!smartPasteFolderIsWritable(folder)) return fail(domainError(10, "目标文件夹不存在或不可写"));
  const QString directory = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  // Staying in the target folder keeps both names on one file system, which rename and link
  // require.
  const QString temporary =
      directory + QStringLiteral(".Vexmora-%1.tmp").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
  const QByteArray temporaryPath = QFile::encodeName(temporary);
  // The move keeps the mode, so the saved PNG stays 0600 too.
  const int fd = ::open(temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(posixError(errno));
  // From here on every failure removes the temporary file.
  const auto discard = [&](SmartPasteError e) {
    ::unlink(temporaryPath.constData());
    return fail(std::move(e));
  };
  {
    // The block closes the file before the move. After a successful open QFile owns the
    // descriptor; only a failed open leaves it to be closed by hand.
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return discard(domainError(11, "无法创建 PNG 编码器"));
    }
    QImageWriter writer(&file, "png");
    if (!writer.canWrite()) return discard(domainError(11, "无法创建 PNG 编码器"));
    // The flush brings out a late write error, such as a full disk, while the file still has its
    // temporary name.
    if (!writer.write(image) || !file.flush()) return discard(domainError(12, "PNG 编码失败"));
  }
  const auto now = hooks.localTime ? hooks.localTime() : std::nullopt;
  // The bounds also keep a negative year, month or day from wrapping in the standard hook's
  // uint32_t casts.
  if (!now || now->year < 1 || now->year > 9999 || now->month < 1 || now->month > 12 || now->day < 1 ||
      now->day > 31) {
    return discard(domainError(13, "无法生成文件名"));
  }
  // With the first two names taken, two moves give EEXIST and the third try succeeds. Only EEXIST
  // goes round again.
  for (int attempt = 0; attempt < hooks.attempts; ++attempt) {
    const auto name = hooks.nextFileName ? hooks.nextFileName(*now) : std::nullopt;
    // A slash in the name would take the move out of the checked folder.
    if (!name || name->isEmpty() || name->contains(QLatin1Char('/'))) return discard(domainError(13, "无法生成文件名"));
    const QString target = directory + *name;
    const int e = renameWithoutReplacing(temporaryPath, QFile::encodeName(target));
    if (e == 0) return target;
    if (e != EEXIST) return discard(posixError(e));
  }
  return discard(domainError(13, "同名文件过多"));
}

}  // namespace vex::history
