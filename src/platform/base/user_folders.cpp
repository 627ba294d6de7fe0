/*
 * Derives the per-user folders from the XDG variables, with defaults under the home folder, and
 * creates folders with mode 0700. Every variable goes through absoluteEnvironmentPath, where an
 * empty result means unusable. The two functions that use the runtime folder also check its owner
 * and mode on disk.
 */
#include "platform/base/user_folders.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::platform {
namespace {

// The base-directory rules ignore unset, empty and relative values.
QString absoluteEnvironmentPath(const char* name) {
  QByteArray value = qgetenv(name);
  if (value.isEmpty() || value.front() != '/') return QString();
  return QDir::cleanPath(QFile::decodeName(value));
}

QString xdgFolder(const char* name, const char* fallbackUnderHome) {
  QString base = absoluteEnvironmentPath(name);
  if (base.isEmpty()) base = homeFolder() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
  return base;
}

// lstat does not follow a symlink, so a link is refused even when it leads to a private folder.
// Mode 0700 passes; 0750 fails because 0750 & 077 leaves 050.
bool isPrivateFolderOfUser(const QByteArray& path) {
  struct stat info {};
  if (lstat(path.constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

QString homeFolder() {
  QString home = absoluteEnvironmentPath("HOME");
  if (!home.isEmpty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
    return QDir::cleanPath(QFile::decodeName(entry->pw_dir));
  }
  // Last resort, so that callers get an absolute path in every case.
  return QStringLiteral("/");
}

QString xdgConfigHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

QString userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Vexmora"); }

QString userCacheFolder() {
  return xdgFolder("XDG_CACHE_HOME", ".cache") + QLatin1Char('/') + QLatin1String(kBundleIdentifier);
}

QString userConfigFolder() { return xdgConfigHome() + QLatin1Char('/') + QLatin1String(kBundleIdentifier); }

QString userRuntimeFolder() {
  const QString runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !isPrivateFolderOfUser(QFile::encodeName(runtime))) return QString();
  return runtime + QLatin1Char('/') + QLatin1String(kBundleIdentifier);
}

bool ensureFolder(const QString& path) {
  if (path.isEmpty()) return false;
  QString clean = QDir::cleanPath(path);
  QFileInfo existing(clean);
  if (existing.isDir()) return true;
  // Make each missing level ourselves so that every new folder gets 0700;
  // QDir::mkpath would apply the umask's usual 0755.
  const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // The first level already gets a slash in the loop: "/a/b" makes "/a" then "/a/b", while the
  // relative "a/b" makes "./a" then "./a/b".
  QString current = clean.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral(".");
  for (const QString& part : parts) {
    current += QLatin1Char('/') + part;
    QByteArray native = QFile::encodeName(current);
    // EEXIST is normal for the levels already there and when another process makes the same folder
    // at this moment. It also comes for a plain file, which the final isDir check turns into
    // false.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  return QFileInfo(clean).isDir();
}

QString privateTemporaryFolder() {
  static std::mutex mutex;
  static QString made;
  // Held for the whole call, so two threads cannot each make a temporary folder.
  std::lock_guard<std::mutex> lock(mutex);

  QString runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && isPrivateFolderOfUser(QFile::encodeName(runtime))) {
    QString folder = runtime + QLatin1Char('/') + QLatin1String(kBundleIdentifier);
    QByteArray native = QFile::encodeName(folder);
    if (mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
      // The runtime folder is private already; still refuse anything at our
      // name that is not our own private folder (a symlink, another owner).
      if (isPrivateFolderOfUser(native)) return folder;
    }
  }

  // Checked again on each call, since the folder may have been removed or changed in the meantime;
  // a new one is then made and remembered.
  if (!made.isEmpty() && isPrivateFolderOfUser(QFile::encodeName(made))) return made;
  QString tmp = absoluteEnvironmentPath("TMPDIR");
  if (tmp.isEmpty()) tmp = QStringLiteral("/tmp");
  QByteArray pattern = QFile::encodeName(tmp + QStringLiteral("/vexmora-XXXXXX"));
  // mkdtemp creates the folder with mode 0700 and writes the chosen name over the X characters in
  // the pattern.
  if (mkdtemp(pattern.data()) == nullptr) return QString();
  made = QFile::decodeName(pattern);
  return made;
}

}  // namespace vex::platform
