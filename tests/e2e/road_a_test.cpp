// Road A end to end: the real vexmora binary runs as a separate process on a
// private Xvfb and D-Bus session, with HOME and the XDG folders in a temporary
// folder. This test plays the user through XTest: a known picture on the
// screen, the capture hot key, a drag, the in-app copy shortcut. Then another
// X client (xclip) reads the clipboard, whose PNG must hold exactly the
// dragged part of the picture, every capture window must be gone, and the
// capture must be recorded in the history folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "e2e/x11_test_client.h"
#include "support/x11_key_driver.h"

namespace {

using vex::test::MappedWindow;
using vex::test::X11KeyDriver;
using vex::test::X11TestClient;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "e2e_road_a_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

bool waitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return true;
}

// The screen's picture: 48-pixel cells of distinct colours, with a small ramp
// inside each cell so that a shift by one pixel, a flip or a scaled copy
// changes the colour at almost every point.
QRgb patternColor(int x, int y) {
  const int cx = x / 48, cy = y / 48;
  return qRgb(20 + (cx * 53) % 200 + (x % 5) * 4, 20 + (cy * 71) % 200 + (y % 5) * 4,
              20 + ((cx + 2 * cy) * 29) % 200 + ((x + y) % 3) * 6);
}

QImage patternImage(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = patternColor(x, y);
  }
  return image;
}

// The capture window shows the frozen screen at 60 % outside the selection.
bool shownDimmed(QRgb shown, QRgb original) {
  auto near = [](int value, int full) { return std::abs(value - full * 3 / 5) <= 4; };
  return near(qRed(shown), qRed(original)) && near(qGreen(shown), qGreen(original)) &&
         near(qBlue(shown), qBlue(original));
}

// Pixels of `image` that differ from the picture at `origin` + their position.
struct Difference {
  int count = 0;
  std::string first;
};
Difference compareWithPattern(const QImage& image, QPoint origin) {
  Difference d;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb expected = patternColor(origin.x() + x, origin.y() + y);
      if (line[x] == expected) continue;
      if (++d.count <= 3) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d,%d): %08x, expected %08x; ", x, y, line[x], expected);
        d.first += text;
      }
    }
  }
  return d;
}

QMap<QString, QString> readKeyValues(const QString& path) {
  QMap<QString, QString> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return values;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1));
  }
  return values;
}

class RoadA : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(screen_.connected());
    ASSERT_TRUE(keys_.connected());
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      const QString path = home_.path() + QLatin1Char('/') + QLatin1String(name);
      ASSERT_TRUE(QDir().mkpath(path));
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      env_.insert(QLatin1String(name), path);
    }
    env_.remove(QStringLiteral("VEXMORA_SELF_TEST"));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env_.insert(QStringLiteral("VEXMORA_LOG_STDERR"), QStringLiteral("1"));
    resident_.setProcessChannelMode(QProcess::MergedChannels);
  }

  void TearDown() override {
    if (textOwner_.state() != QProcess::NotRunning) {
      textOwner_.kill();
      textOwner_.waitForFinished(2000);
    }
    if (HasFailure()) {
      for (const MappedWindow& w : screen_.mappedTopLevels()) {
        std::fprintf(stderr, "window 0x%x pid %lld at %d,%d %dx%d\n", w.id, static_cast<long long>(w.pid),
                     w.geometry.x(), w.geometry.y(), w.geometry.width(), w.geometry.height());
      }
    }
    if (resident_.state() != QProcess::NotRunning) {
      resident_.terminate();
      if (!resident_.waitForFinished(5000)) {
        resident_.kill();
        resident_.waitForFinished(2000);
      }
    }
    if (HasFailure()) std::fprintf(stderr, "vexmora output:\n%s\n", residentOutput().c_str());
  }

  std::string residentOutput() {
    log_ += resident_.readAll();
    return log_.toStdString();
  }

  void startResident() {
    resident_.setProcessEnvironment(env_);
    resident_.setWorkingDirectory(home_.path());
    resident_.start(QStringLiteral(VEXMORA_BINARY), {});
    ASSERT_TRUE(resident_.waitForStarted(5000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value(); },
                        15000));
  }

  // The resident's full-screen windows that are on screen now.
  std::vector<MappedWindow> captureWindows() {
    std::vector<MappedWindow> result;
    const QRect screen(QPoint(0, 0), screen_.screenSize());
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      if (w.pid == resident_.processId() && w.geometry == screen) result.push_back(w);
    }
    return result;
  }

  // Presses the capture hot key until a capture window is mapped: the
  // resident's bus name is up a moment before its hot keys are grabbed.
  bool openCapture() {
    const uint8_t super = keys_.keycodeForKeysym(0xffeb), shift = keys_.keycodeForKeysym(0xffe1);
    const uint8_t keyA = keys_.keycodeForKeysym('a');
    for (int attempt = 0; attempt < 3; ++attempt) {
      keys_.tap({super, shift, keyA});
      if (waitFor([&] { return !captureWindows().empty(); }, 4000)) return true;
    }
    return false;
  }

  // Every probe point of the screen shows the picture dimmed (the frozen
  // snapshot is painted), away from the pointer and its guide.
  bool frozenPictureShownDimmed(const std::vector<QPoint>& probes) {
    for (QPoint p : probes) {
      const QImage shown = screen_.grabScreen(QRect(p, QSize(1, 1)));
      if (shown.isNull() || !shownDimmed(shown.pixel(0, 0), patternColor(p.x(), p.y()))) return false;
    }
    return true;
  }

  // The block around a point shows the picture as it is (inside the selection).
  bool pictureShownUndimmed(const QRect& block) {
    const QImage shown = screen_.grabScreen(block);
    return !shown.isNull() && compareWithPattern(shown, block.topLeft()).count == 0;
  }


  // The known picture on the screen, the resident up, the capture hot key
  // pressed and a selection dragged out: what the user sees at each step.
  void openCaptureAndDrag() {
    const QSize screenSize = screen_.screenSize();
    ASSERT_GE(screenSize.width(), 1024);
    ASSERT_GE(screenSize.height(), 768);
    ASSERT_TRUE(screen_.setRootBackground(patternImage(screenSize)));
    ASSERT_TRUE(pictureShownUndimmed(QRect(500, 300, 64, 64)));
    // Far from the pointer (the guide shows beside it) and from the selection.
    dimmedProbes_ = {{screenSize.width() - 40, screenSize.height() - 40},
                     {40, screenSize.height() - 40},
                     {screenSize.width() - 40, 40}};

    ASSERT_NO_FATAL_FAILURE(startResident());
    screen_.movePointer(selection_.x(), selection_.y());
    ASSERT_TRUE(openCapture());
    ASSERT_TRUE(waitFor([&] { return frozenPictureShownDimmed(dimmedProbes_); }, 5000));
    EXPECT_EQ(captureWindows().size(), 1u);  // one screen, one capture window

    // The drag, in steps as a hand makes it.
    screen_.pressButton(1);
    for (int step = 1; step <= 8; ++step) {
      screen_.movePointer(selection_.x() + selection_.width() * step / 8,
                          selection_.y() + selection_.height() * step / 8);
      QThread::msleep(5);
    }
    screen_.releaseButton(1);
    // The selection shows the picture undimmed, the rest stays dimmed.
    const QRect centre(selection_.center() - QPoint(16, 16), QSize(32, 32));
    ASSERT_TRUE(waitFor([&] { return pictureShownUndimmed(centre); }, 5000));
    EXPECT_TRUE(frozenPictureShownDimmed(dimmedProbes_));
    EXPECT_EQ(captureWindows().size(), 1u);
  }

  // Text on the clipboard, served by another X client until someone takes the clipboard.
  void putTextOnTheClipboard(const QByteArray& text) {
    textOwner_.setProcessEnvironment(env_);
    textOwner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                               QStringLiteral("clipboard"), QStringLiteral("-i")});
    ASSERT_TRUE(textOwner_.waitForStarted(5000));
    textOwner_.write(text);
    textOwner_.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return readClipboard(QStringLiteral("UTF8_STRING")) == text; }, 5000));
  }

  QByteArray readClipboard(const QString& type) {
    QProcess xclip;
    xclip.setProcessEnvironment(env_);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), type, QStringLiteral("-o")});
    if (!xclip.waitForFinished(10000)) {
      xclip.kill();
      xclip.waitForFinished(2000);
      return {};
    }
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return {};
    return xclip.readAllStandardOutput();
  }
  QByteArray readClipboardPng() { return readClipboard(QStringLiteral("image/png")); }

  QString historyFolder() const { return env_.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/History"); }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
  QProcess textOwner_;
  QByteArray log_;
  X11TestClient screen_;
  X11KeyDriver keys_;
  // Odd sizes and offsets, so that halving, rounding or flipping shows.
  const QRect selection_{QPoint(333, 217), QSize(401, 263)};
  std::vector<QPoint> dimmedProbes_;
};

TEST_F(RoadA, EscClosesTheCaptureAndLeavesTheClipboardAsItWas) {
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard("kept text"));
  ASSERT_NO_FATAL_FAILURE(openCaptureAndDrag());
  keys_.tap({keys_.keycodeForKeysym(0xff1b)});
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 5000));
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(QRect(dimmedProbes_.front() - QPoint(8, 8), QSize(16, 16))); },
                      2000))
      << "the screen is back to the plain picture";
  EXPECT_EQ(readClipboard(QStringLiteral("UTF8_STRING")), QByteArray("kept text"));
  EXPECT_EQ(textOwner_.state(), QProcess::Running);
  EXPECT_TRUE(QDir(historyFolder()).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty());
  EXPECT_EQ(resident_.state(), QProcess::Running) << residentOutput();
}

TEST_F(RoadA, HotKeyDragAndCopyKeyPutTheSelectionOnTheClipboardAndInTheHistory) {
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard("replaced text"));
  ASSERT_NO_FATAL_FAILURE(openCaptureAndDrag());
  const QSize dragged = selection_.size();
  const QPoint from = selection_.topLeft();

  // The in-app copy shortcut: Command-C, which is Ctrl+C here.
  const uint8_t control = keys_.keycodeForKeysym(0xffe3), keyC = keys_.keycodeForKeysym('c');
  QElapsedTimer sinceCopy;
  sinceCopy.start();
  keys_.tap({control, keyC});
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 5000));
  const qint64 closedAfter = sinceCopy.elapsed();

  // Another X client reads the PNG the resident serves.
  // The capture leaves the screen before its image is made: until the new
  // image is on the clipboard the old owner may still answer.
  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboardPng()).startsWith("\x89PNG\r\n\x1a\n"); }, 10000))
      << png.left(64).toStdString();
  const qint64 servedAfter = sinceCopy.elapsed();
  std::printf("copy key to capture windows closed %lld ms, to the PNG read by xclip %lld ms\n",
              static_cast<long long>(closedAfter), static_cast<long long>(servedAfter));
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  // Xvfb has a scale of 1: the image is the drag's size in pixels.
  EXPECT_EQ(copied.size(), dragged);
  const Difference copiedDifference = compareWithPattern(copied, from);
  EXPECT_EQ(copiedDifference.count, 0) << copiedDifference.first;
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(QRect(dimmedProbes_.front() - QPoint(8, 8), QSize(16, 16))); },
                      2000))
      << "the screen is back to the plain picture";
  // "已复制到剪贴板" shows centred on the screen (240 x 48), then goes by itself.
  const QRect screenRect(QPoint(0, 0), screen_.screenSize());
  auto feedbackShown = [&] {
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      if (w.pid == resident_.processId() && w.geometry.size() == QSize(240, 48) &&
          (w.geometry.center() - screenRect.center()).manhattanLength() <= 2)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(waitFor(feedbackShown, 3000));
  EXPECT_TRUE(waitFor([&] { return !feedbackShown(); }, 5000));
  // The text's owner was told it no longer holds the clipboard.
  EXPECT_TRUE(waitFor([&] { return textOwner_.state() == QProcess::NotRunning; }, 5000));

  // The history entry: its metadata and the same pixels, written in the
  // background after the copy.
  const QDir folder(historyFolder());
  const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}$"));
  QString entryStem;
  ASSERT_TRUE(waitFor(
      [&] {
        for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
          const QString base = name.chopped(4);
          if (stem.match(base).hasMatch()) {
            entryStem = base;
            return true;
          }
        }
        return false;
      },
      10000))
      << folder.path().toStdString();
  const QMap<QString, QString> meta = readKeyValues(folder.filePath(entryStem + QStringLiteral(".meta")));
  EXPECT_EQ(meta.value(QStringLiteral("type")), QStringLiteral("图片"));
  EXPECT_EQ(meta.value(QStringLiteral("id")), entryStem.section(QLatin1Char('_'), 1));
  EXPECT_EQ(meta.value(QStringLiteral("created")), entryStem.section(QLatin1Char('_'), 0, 0));
  EXPECT_EQ(meta.value(QStringLiteral("source")), QStringLiteral("1"));  // screen capture
  EXPECT_EQ(meta.value(QStringLiteral("mode")), QStringLiteral("0"));    // rectangle
  EXPECT_EQ(meta.value(QStringLiteral("pixelWidth")).toInt(), dragged.width());
  EXPECT_EQ(meta.value(QStringLiteral("pixelHeight")).toInt(), dragged.height());
  EXPECT_TRUE(meta.value(QStringLiteral("flags")).toUInt() & 0x1u) << "a region capture";
  QImage recorded;
  ASSERT_TRUE(recorded.load(folder.filePath(entryStem + QStringLiteral(".png")), "PNG"));
  EXPECT_EQ(recorded.size(), dragged);
  const Difference recordedDifference = compareWithPattern(recorded, from);
  EXPECT_EQ(recordedDifference.count, 0) << recordedDifference.first;
  EXPECT_TRUE(folder.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());

  // The clipboard stays served while the resident runs.
  QThread::msleep(200);
  EXPECT_EQ(readClipboardPng(), png);
  EXPECT_EQ(resident_.state(), QProcess::Running) << residentOutput();
}

}  // namespace
