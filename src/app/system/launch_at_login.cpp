/*
 * Switches the program's start at login on and off through an autostart entry in the user's
 * folder, and reports the state by reading the entries back. Nothing is cached: each query looks
 * at the disk, so changes made elsewhere show up. The state is on only when the entry a session
 * would pick is active and runs the same file as this process. Switching on therefore replaces a
 * user entry that runs another copy, and switching off either deletes the user's entry or hides a
 * system one.
 */
#include "app/system/launch_at_login.h"

#include "app/system/autostart_entry.h"
#include "app/text/localized_text.h"
#include "platform/base/system_log.h"
#include "platform/base/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::app {
namespace {

// User and system entries are matched by this name; changing it would leave entries written under
// the old name in force.
constexpr char kEntryName[] = "vexmora.desktop";

// Reads errno, so it must be called before anything else that can change it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QStringList systemAutostartFolders() {
  QByteArray dirs = qgetenv("XDG_CONFIG_DIRS");
  QStringList folders;
  const QList<QByteArray> parts = (dirs.isEmpty() ? QByteArray("/etc/xdg") : dirs).split(':');
  for (const QByteArray& part : parts) {
    // Relative and empty parts are skipped. The order is kept, because effectiveEntry takes the
    // first folder that has the entry.
    if (part.startsWith('/')) folders << QFile::decodeName(part) + QStringLiteral("/autostart");
  }
  return folders;
}

std::optional<AutostartEntry> readEntry(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Reads at most 1 MiB, so an oversized file is not loaded whole.
  return parseAutostartEntry(file.read(1 << 20));
}

// The entry the desktop session would use: the user's own entry wins over
// any entry of the same name in the system folders.
std::optional<AutostartEntry> effectiveEntry(bool* fromUser = nullptr) {
  if (fromUser) *fromUser = false;
  QString userPath = userAutostartEntryPath();
  if (QFileInfo::exists(userPath)) {
    if (fromUser) *fromUser = true;
    // A user entry that cannot be read or parsed gives nullopt; the system folders are not tried
    // in its place.
    return readEntry(userPath);
  }
  for (const QString& folder : systemAutostartFolders()) {
    QString path = folder + QLatin1Char('/') + QLatin1String(kEntryName);
    if (QFileInfo::exists(path)) return readEntry(path);
  }
  return std::nullopt;
}

bool systemEntryExists() {
  for (const QString& folder : systemAutostartFolders()) {
    if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kEntryName))) return true;
  }
  return false;
}

// Compares device and inode after following links, so a symbolic link to the program matches where
// comparing the paths would not. A path that cannot be examined matches nothing.
bool sameFile(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  if (stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
  if (stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool entryRunsThisExecutable(const AutostartEntry& entry) {
  auto arguments = parseDesktopExecValue(entry.exec);
  if (!arguments || arguments->isEmpty()) return false;
  QString program = arguments->constFirst();
  // A bare name is looked up in this process's PATH; a name not found there counts as another
  // program.
  if (!program.contains(QLatin1Char('/'))) program = QStandardPaths::findExecutable(program);
  if (program.isEmpty()) return false;
  QString self = runningExecutablePath();
  return !self.isEmpty() && sameFile(program, self);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* detail) {
  // The temporary file sits beside the target because rename replaces a file in one step only
  // within a filesystem. mkostemp fills in the X's in place, so pattern holds the real name from
  // then on.
  QByteArray pattern = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    *detail = systemError();
    return false;
  }
  // Desktop files are read by the session, not run: plain 0644 like any other.
  fchmod(fd, 0644);
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  bool ok = true;
  // One write may take only part of the bytes, so the loop goes on from where it stopped; a signal
  // before any byte was written just repeats the call.
  while (left > 0) {
    ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    data += n;
    left -= n;
  }
  // Flushed before the rename, so that a power loss does not leave the entry's name on a file
  // whose contents never arrived.
  if (ok && fsync(fd) != 0) ok = false;
  // Taken before the close, which could overwrite errno.
  if (!ok) *detail = systemError();
  ::close(fd);
  if (ok && ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0) {
    ok = false;
    *detail = systemError();
  }
  // On failure the old entry stays untouched and only the temporary file goes.
  if (!ok) ::unlink(pattern.constData());
  return ok;
}

// Logs the failure even when the caller passed no error object, and returns false so that callers
// can return its result directly.
bool fail(LaunchAtLoginError* error, const QString& detail) {
  vex::platform::logLine("launch at login could not be changed: " + detail.toStdString());
  if (error) {
    error->domain = QString::fromLatin1(kLaunchAtLoginErrorDomain);
    error->code = 1;
    error->message = localizedText(QStringLiteral("无法设置开机启动"));
    error->detail = detail;
  }
  return false;
}

}  // namespace

QString userAutostartEntryPath() {
  return vex::platform::xdgConfigHome() + QStringLiteral("/autostart/") + QLatin1String(kEntryName);
}

QString runningExecutablePath() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return QString();
  // readlink adds no terminating zero; the returned length marks the end.
  QByteArray path(buffer, length);
  // A program replaced on disk while running (an update) shows as "(deleted)".
  static const QByteArray kDeleted(" (deleted)");
  // The existence check spares a program whose real name ends in this suffix. Once it is cut off,
  // the path names the file that took the old one's place.
  if (path.endsWith(kDeleted) && !QFileInfo::exists(QFile::decodeName(path))) path.chop(kDeleted.size());
  return QFile::decodeName(path);
}

// Decides both the reported status and whether setLaunchAtLogin has anything to write. An entry
// that starts a different program counts as off.
bool legacyLoginItemExists() {
  auto entry = effectiveEntry();
  return entry && entry->active() && entryRunsThisExecutable(*entry);
}

LaunchAtLoginStatus launchAtLoginStatus() {
  return legacyLoginItemExists() ? LaunchAtLoginStatus::On : LaunchAtLoginStatus::Off;
}

bool isLaunchAtLoginEnabled() {
  LaunchAtLoginStatus status = launchAtLoginStatus();
  return status == LaunchAtLoginStatus::On || status == LaunchAtLoginStatus::RequiresApproval;
}

bool setLaunchAtLogin(bool enabled, LaunchAtLoginError* error) {
  QString path = userAutostartEntryPath();
  QString folder = QFileInfo(path).absolutePath();
  QString detail;
  if (enabled) {
    // Leaves an entry that already works as it is, be it a system one or one the user has edited.
    if (legacyLoginItemExists()) return true;
    QString program = runningExecutablePath();
    if (program.isEmpty()) return fail(error, QStringLiteral("the running program's path is unknown"));
    // Desktop files are UTF-8: a path that is not cannot be written faithfully.
    if (QFile::encodeName(program) != program.toUtf8()) {
      return fail(error, QStringLiteral("the program's path is not valid UTF-8"));
    }
    if (!vex::platform::ensureFolder(folder)) return fail(error, QStringLiteral("cannot create ") + folder);
    // Replaces whatever the user's entry holds, including the hidden entry left by an earlier
    // switch-off.
    if (!writeFileAtomically(path, autostartEntryForProgram(program), &detail)) {
      return fail(error, path + QStringLiteral(": ") + detail);
    }
    return true;
  }
  if (systemEntryExists()) {
    // A system entry cannot be removed by the user; a hidden entry of the
    // same name in the user's folder switches it off.
    if (!vex::platform::ensureFolder(folder)) return fail(error, QStringLiteral("cannot create ") + folder);
    // Deleting the user's entry here would bring the system one back into force.
    if (!writeFileAtomically(path, hiddenAutostartEntry(), &detail)) {
      return fail(error, path + QStringLiteral(": ") + detail);
    }
    return true;
  }
  // A missing file is success, since the entry is already gone.
  if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
    return fail(error, path + QStringLiteral(": ") + systemError());
  }
  return true;
}

}  // namespace vex::app
