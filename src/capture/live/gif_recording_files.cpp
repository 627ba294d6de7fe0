#include "capture/live/gif_recording_files.h"

#include "platform/base/user_folders.h"

#include <QDateTime>
#include <QFileInfo>

namespace vex::capture {

QString newTemporaryGifPath(const QString& pattern) {
  const QString folder = platform::privateTemporaryFolder();
  if (folder.isEmpty()) return {};
  qint64 ms = QDateTime::currentMSecsSinceEpoch();
  // Two files made within one millisecond get the next free number.
  for (int attempt = 0; attempt < 1000; ++attempt, ++ms) {
    const QString path = folder + QLatin1Char('/') + pattern.arg(ms);
    if (!QFileInfo::exists(path)) return path;
  }
  return {};
}

}  // namespace vex::capture
