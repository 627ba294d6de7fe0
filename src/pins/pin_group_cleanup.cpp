#include "pins/pin_group_files.h"

#include "pins/model/pin_manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vex::pins {

// Takes group and other access away from the folder and the files in it
// (made by an earlier version that left them readable to every user).
void makePrivate(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  struct stat info {};
  if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0)
    ::chmod(path.constData(), info.st_mode & 0700);
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + name);
    if (::lstat(file.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
      ::chmod(file.constData(), info.st_mode & 07700);
  }
}

QSet<QString> deleteUnreferencedPinFiles(const QString& folder, const QSet<QString>& referenced,
                                         const QSet<QString>& claimed) {
  QSet<QString> removed;
  // Only regular files of the store's own names, never folders or other files.
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    const QString name = entry.fileName();
    if (!entry.isFile() || entry.isSymLink()) continue;
    if (!pinFileMayBeDeleted(name, referenced, claimed)) continue;
    if (QFile::remove(entry.absoluteFilePath())) removed.insert(name);
  }
  return removed;
}

}  // namespace vex::pins
