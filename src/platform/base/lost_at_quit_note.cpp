#include "platform/base/lost_at_quit_note.h"

#include "platform/base/user_folders.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vex::platform {

namespace {

int readCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return std::max(0, file.read(32).trimmed().toInt());
}

}  // namespace

QStringList lostAtQuitNotePaths(const QString& noteName) {
  QStringList paths;
  for (const QString& folder : {userDataFolder(), userCacheFolder(), userConfigFolder(), userRuntimeFolder()}) {
    if (!folder.isEmpty()) paths << folder + QLatin1Char('/') + noteName;
  }
  return paths;
}

bool addToLostAtQuitNote(const QString& noteName, int count) {
  if (count <= 0) return true;
  for (const QString& path : lostAtQuitNotePaths(noteName)) {
    if (!ensureFolder(QFileInfo(path).path())) continue;
    if (replaceFilePrivately(path, QByteArray::number(qint64(readCount(path)) + count) + '\n')) return true;
  }
  return false;
}

int readLostAtQuitNote(const QString& noteName) {
  qint64 lost = 0;
  for (const QString& path : lostAtQuitNotePaths(noteName)) {
    // What a kill in the middle of a note's write left.
    QFile::remove(path + QLatin1String(kPrivateTemporarySuffix));
    lost += readCount(path);
  }
  return int(std::min<qint64>(lost, 1 << 30));
}

void forgetToldLostAtQuit(const QString& noteName, int told) {
  for (const QString& path : lostAtQuitNotePaths(noteName)) {
    if (told <= 0) return;
    const int noted = readCount(path);
    if (noted <= 0) {
      QFile::remove(path);
      continue;
    }
    const int taken = std::min(noted, told);
    told -= taken;
    // A note wholly told goes; one that grew meanwhile keeps the rest (and
    // where it cannot be rewritten, all of it: told twice, never lost).
    if (taken == noted) {
      QFile::remove(path);
    } else {
      replaceFilePrivately(path, QByteArray::number(noted - taken) + '\n');
    }
  }
}

}  // namespace vex::platform
