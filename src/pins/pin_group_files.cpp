#include "pins/pin_group_files.h"

#include "pins/model/pin_manifest.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/data/image_decoding.h"
#include "platform/data/property_list.h"

#include <QBuffer>
#include <QFile>

#include <cerrno>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::pins {

QString environment(const char* name) { return qEnvironmentVariable(name); }

std::function<bool(const QString& name)>& refusedWrites() {
  static std::function<bool(const QString&)> refused;
  return refused;
}

// Writes the bytes under a temporary name of the store's own and renames
// them into place, so a reader sees the old file or the new one.
bool writeAtomically(const QString& folder, const QString& name, const QByteArray& bytes, QString* error,
                     int* errnoValue) {
  const QString temporary = folder + QLatin1Char('/') + pinTemporaryFileName(name, QRandomGenerator::global()->generate());
  QFile file(temporary);
  // Pictures of the user's screen: for the user alone, as the history is.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    if (errnoValue) *errnoValue = errno;
    if (error) *error = file.errorString();
    return false;
  }
  const bool refused = refusedWrites() && refusedWrites()(name);
  bool written = !refused && file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
  int failure = refused ? ENOSPC : errno;
  file.close();
  if (written && std::rename(QFile::encodeName(temporary).constData(),
                             QFile::encodeName(folder + QLatin1Char('/') + name).constData()) != 0) {
    written = false;
    failure = errno;
  }
  if (!written) {
    if (errnoValue) *errnoValue = failure;
    if (error) *error = QStringLiteral("could not write %1").arg(name);
    QFile::remove(temporary);
  }
  return written;
}

QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  return bytes;
}

double number(const QVariantMap& map, const char* key) {
  const auto value = platform::plistNumber(map.value(QLatin1String(key)));
  return value ? *value : 0;
}

// A pin's picture is bounded by the pinned-image budget, not by Qt's own limit.
QImage loadPersistedPinImage(const QString& folder, const QString& name) {
  if (folder.isEmpty() || !isBarePinFileName(name)) return {};
  QImageReader reader(folder + QLatin1Char('/') + name);
  reader.setAutoTransform(false);
  return platform::readImageWithinBudget(reader, kPinnedImageBudgetBytes);
}

// Reads a whole small file; never maps it (a file cut short by another
// process would fault on access).
std::optional<QByteArray> readWholeFile(const QString& path, qint64 limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > limit) return std::nullopt;
  // Never more than the file holds (one byte more tells a file that grew).
  QByteArray bytes = file.read(file.size() + 1);
  if (bytes.size() > limit) return std::nullopt;
  return bytes;
}

// Renames a file that cannot be read aside under a name the clean-up never
// takes, never over another file. False when it stays where it is.
bool keepFileAside(const QString& folder, const QString& name) {
  if (name.isEmpty()) return false;
  const QByteArray from = QFile::encodeName(folder + QLatin1Char('/') + name);
  struct stat info {};
  if (::lstat(from.constData(), &info) != 0) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray to = QFile::encodeName(folder + QLatin1Char('/') + pinFileKeptAsideName(name, attempt));
    if (::lstat(to.constData(), &info) == 0) continue;
    return ::rename(from.constData(), to.constData()) == 0;
  }
  return false;
}

double primaryBackingScale() {
  QScreen* primary = QGuiApplication::primaryScreen();
  const double scale = primary ? primary->devicePixelRatio() : 1.0;
  return scale >= 0.5 && std::isfinite(scale) ? scale : 1.0;
}

// The monitors' visible frames, the primary first.
std::vector<PinRect> monitorVisibleFrames() {
  std::vector<PinRect> frames;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) frames.push_back(visibleFrameOfScreen(primary));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) frames.push_back(visibleFrameOfScreen(screen));
  }
  return frames;
}

}  // namespace vex::pins
