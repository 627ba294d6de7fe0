#pragma once
// A temporary HOME with its own XDG folders and user defaults for history
// tests, plus small artifact builders.

#include "capture/output/capture_artifact.h"
#include "platform/data/user_defaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <random>

#include "support/slowness.h"

namespace vex::history::testing {

inline void ensureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "history_test";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
}

// Points HOME and XDG_* at a fresh temporary folder for the test's lifetime.
class TemporaryHome {
 public:
  TemporaryHome() {
    const QString root = dir_.path();
    for (const char* sub : {"data", "config", "cache"}) QDir(root).mkdir(sub);
    set("HOME", root);
    set("XDG_DATA_HOME", root + "/data");
    set("XDG_CONFIG_HOME", root + "/config");
    set("XDG_CACHE_HOME", root + "/cache");
    ::unsetenv("VEXMORA_SELF_TEST");
    vex::platform::UserDefaults::resetStandard();
  }
  QString path() const { return dir_.path(); }
  QString historyFolder() const { return dir_.path() + "/data/Vexmora/History"; }

 private:
  static void set(const char* name, const QString& value) {
    ::setenv(name, value.toUtf8().constData(), 1);
  }
  QTemporaryDir dir_;
};

inline QImage noiseImage(int width, int height, unsigned seed = 1) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = random() | 0xFF000000u;
  }
  return image;
}

inline QImage flatImage(int width, int height, QColor color = Qt::blue) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// An artifact with a chosen creation time (0: now).
inline vex::capture::VexmoraCaptureArtifact::Pointer artifactAt(
    int64_t created, const QImage& image, uint8_t source = vex::capture::kArtifactSourceScreenCapture) {
  vex::capture::ArtifactMetadata m;
  m.identifier = vex::capture::makeArtifactIdentifier();
  m.createdUnixMilliseconds = created ? created : vex::capture::currentUnixMilliseconds();
  m.source = source;
  m.captureMode = 0;
  m.pixelWidth = image.width();
  m.pixelHeight = image.height();
  m.sourceRect = {10, 20, double(image.width()), double(image.height()),
                  vex::capture::kSourceRectScreenPoints};
  return vex::capture::VexmoraCaptureArtifact::initWithImage(image, m);
}

// Runs the main loop until the condition holds or the time is up (a quiet
// machine's, grown with the load).
inline bool spinUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
  QDeadlineTimer deadline(vex::test::scaledDeadline(milliseconds));
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace vex::history::testing
