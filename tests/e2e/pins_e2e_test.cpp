// Pins end to end: the real vexmora binary on a private Xvfb and D-Bus
// session, once without a window manager and once under openbox, played by
// XTest and read off the screen. A capture is pinned with the pin hot key
// (the toolbar's Pin action; the pin shows the selected pixels where they
// were), the pin is dragged,
// the program quits and starts again, and the pin-group hot key brings the
// pin back where it was left.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "e2e/x11_test_client.h"
#include "platform/property_list.h"
#include "support/x11_key_driver.h"

namespace {

using vex::test::MappedWindow;
using vex::test::X11KeyDriver;
using vex::test::X11TestClient;
using vex::test::waitFor;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "e2e_pins_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}


// 48-pixel cells of distinct colours with a ramp inside each, so a shifted,
// flipped or scaled copy differs almost everywhere.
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

QImage plainImage(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(90, 90, 96));
  return image;
}

enum class WindowManager { None, Openbox };

class PinsEndToEnd : public ::testing::TestWithParam<WindowManager> {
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
    env_.remove(QStringLiteral("VEXMORA_PIN_GROUP_DIRECTORY"));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env_.insert(QStringLiteral("VEXMORA_LOG_STDERR"), QStringLiteral("1"));
    resident_.setProcessChannelMode(QProcess::MergedChannels);
    const QSize size = screen_.screenSize();
    ASSERT_TRUE(screen_.setRootBackground(patternImage(size)));
    if (GetParam() == WindowManager::Openbox) {
      ASSERT_NO_FATAL_FAILURE(startOpenbox());
    }
  }

  void TearDown() override {
    if (HasFailure()) {
      for (const MappedWindow& w : screen_.mappedTopLevels()) {
        std::fprintf(stderr, "window 0x%x pid %lld at %d,%d %dx%d\n", w.id, static_cast<long long>(w.pid),
                     w.geometry.x(), w.geometry.y(), w.geometry.width(), w.geometry.height());
      }
    }
    stopResident();
    if (HasFailure()) std::fprintf(stderr, "vexmora output:\n%s\n", log_.constData());
    if (openbox_.state() != QProcess::NotRunning) {
      openbox_.terminate();
      if (!openbox_.waitForFinished(5000)) openbox_.kill();
      openbox_.waitForFinished(2000);
    }
  }

  void startOpenbox() {
    openbox_.setProcessEnvironment(env_);
    openbox_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openbox_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(openbox_.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return windowManagerAnnounced(); }, 15000)) << "openbox did not come up";
  }

  bool windowManagerAnnounced() {
    QProcess xprop;
    xprop.setProcessEnvironment(env_);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!xprop.waitForFinished(5000)) return false;
    return xprop.readAllStandardOutput().contains("window id");
  }

  void startResident() {
    resident_.setProcessEnvironment(env_);
    resident_.setWorkingDirectory(home_.path());
    resident_.start(QStringLiteral(VEXMORA_BINARY), {});
    ASSERT_TRUE(resident_.waitForStarted(5000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value(); },
                        20000));
  }

  void stopResident() {
    if (resident_.state() == QProcess::NotRunning) return;
    resident_.terminate();  // the program quits as from the tray
    if (!resident_.waitForFinished(15000)) {
      resident_.kill();
      resident_.waitForFinished(2000);
    }
    log_ += resident_.readAll();
  }

  std::vector<MappedWindow> residentWindows() {
    std::vector<MappedWindow> out;
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      if (w.pid == resident_.processId()) out.push_back(w);
    }
    return out;
  }

  bool captureOpen() {
    const QRect full(QPoint(0, 0), screen_.screenSize());
    for (const MappedWindow& w : residentWindows()) {
      if (w.geometry == full) return true;
    }
    return false;
  }

  bool openCapture() {
    const uint8_t super = keys_.keycodeForKeysym(0xffeb), shift = keys_.keycodeForKeysym(0xffe1);
    const uint8_t keyA = keys_.keycodeForKeysym('a');
    return vex::test::tapHotKeyUntil([&] { keys_.tap({super, shift, keyA}); }, keyA, [&] { return captureOpen(); });
  }

  // The resident's bus name is up a moment before its hot keys are grabbed:
  // a capture opened and closed by keys proves they are.
  void waitForHotKeys() {
    ASSERT_TRUE(openCapture());
    // Esc reaches the capture once it holds the keyboard.
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
      keys_.tap({keys_.keycodeForKeysym(0xff1b)});
      closed = waitFor([&] { return !captureOpen(); }, 3000);
    }
    ASSERT_TRUE(closed);
  }

  // The pin frames the pin-group manifest holds.
  QList<QRectF> manifestFrames() {
    QFile file(env_.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/PinGroups/manifest.plist"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QRectF> frames;
    const auto root = vex::platform::readPropertyList(file.readAll());
    if (!root) return {};
    for (const QVariant& pin : root->toMap().value(QStringLiteral("pins")).toList()) {
      const QVariantMap d = pin.toMap();
      frames << QRectF(d.value(QStringLiteral("x")).toDouble(), d.value(QStringLiteral("y")).toDouble(),
                       d.value(QStringLiteral("width")).toDouble(), d.value(QStringLiteral("height")).toDouble());
    }
    return frames;
  }

  void drag(QPoint from, QPoint to) {
    screen_.movePointer(from.x(), from.y());
    screen_.sync();
    QThread::msleep(50);
    screen_.pressButton(1);
    screen_.sync();
    // A hand holds the button a moment before it moves (a window manager
    // takes over the move only once it has the pin's request).
    QThread::msleep(400);
    for (int step = 1; step <= 12; ++step) {
      screen_.movePointer(from.x() + (to.x() - from.x()) * step / 12, from.y() + (to.y() - from.y()) * step / 12);
      screen_.sync();
      QThread::msleep(25);
    }
    QThread::msleep(100);
    screen_.releaseButton(1);
    screen_.sync();
  }

  void click(QPoint at) {
    screen_.movePointer(at.x(), at.y());
    screen_.sync();
    QThread::msleep(50);
    screen_.pressButton(1);
    screen_.releaseButton(1);
    screen_.sync();
  }

  // The screen shows, in `shown`, the picture's pixels of `source` (same size).
  bool screenShowsPicture(const QRect& shown, QPoint source) {
    const QImage grab = screen_.grabScreen(shown);
    if (grab.isNull()) return false;
    for (int y = 0; y < grab.height(); ++y) {
      for (int x = 0; x < grab.width(); ++x) {
        if ((grab.pixel(x, y) & 0xFFFFFF) != (patternColor(source.x() + x, source.y() + y) & 0xFFFFFF)) return false;
      }
    }
    return true;
  }

  // Capture the selection and pin it with the pin hot key (Super+Shift+V),
  // which a capture with a finished selection takes as its toolbar's Pin.
  void pinSelectionWithPinShortcut() {
    screen_.movePointer(selection_.x(), selection_.y());
    ASSERT_TRUE(openCapture());
    drag(selection_.topLeft(), selection_.bottomRight() + QPoint(1, 1));
    // The finished selection shows the picture undimmed.
    const QRect inside(selection_.center() - QPoint(8, 8), QSize(16, 16));
    ASSERT_TRUE(waitFor([&] { return screenShowsPicture(inside, inside.topLeft()); }, 8000));
    const uint8_t super = keys_.keycodeForKeysym(0xffeb), shift = keys_.keycodeForKeysym(0xffe1);
    keys_.tap({super, shift, keys_.keycodeForKeysym('v')});
    ASSERT_TRUE(waitFor([&] { return !captureOpen(); }, 8000));
  }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
  QProcess openbox_;
  QByteArray log_;
  X11TestClient screen_;
  X11KeyDriver keys_;
  const QRect selection_{QPoint(333, 217), QSize(401, 263)};
};

TEST_P(PinsEndToEnd, PinnedSelectionShowsInPlaceAndTheDragMovesIt) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithPinShortcut());
  // A plain desktop from now on: only the pin shows the picture, at the
  // place it was captured from.
  ASSERT_TRUE(screen_.setRootBackground(plainImage(screen_.screenSize())));
  const QRect centre(selection_.center() - QPoint(40, 30), QSize(80, 60));
  ASSERT_TRUE(waitFor([&] { return screenShowsPicture(centre, centre.topLeft()); }, 8000));
  const QRect outside(selection_.topLeft() - QPoint(60, 60), QSize(30, 30));
  EXPECT_FALSE(screenShowsPicture(outside, outside.topLeft()));

  // Drag the pin by its middle; its pixels follow the pointer.
  const QPoint offset(170, 120);
  drag(selection_.center(), selection_.center() + offset);
  const QRect moved = centre.translated(offset);
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(moved, centre.topLeft()); }, 8000))
      << "the pin's pixels are not at the dragged place";
  // Where the pin's content left, the plain desktop shows again.
  const QRect uncovered(selection_.topLeft() + QPoint(12, 12), QSize(40, 40));
  EXPECT_TRUE(waitFor([&] { return !screenShowsPicture(uncovered, uncovered.topLeft()); }, 5000));
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

TEST_P(PinsEndToEnd, ADraggedPinComesBackAfterARestartWhenItsGroupIsShown) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(pinSelectionWithPinShortcut());
  ASSERT_TRUE(screen_.setRootBackground(plainImage(screen_.screenSize())));
  const QRect centre(selection_.center() - QPoint(40, 30), QSize(80, 60));
  ASSERT_TRUE(waitFor([&] { return screenShowsPicture(centre, centre.topLeft()); }, 8000));
  const QPoint offset(-150, 90);
  drag(selection_.center(), selection_.center() + offset);
  const QRect moved = centre.translated(offset);
  ASSERT_TRUE(waitFor([&] { return screenShowsPicture(moved, centre.topLeft()); }, 8000));

  // The move is written to the pin-group manifest once it ends.
  const QRect pinFrame = selection_.adjusted(-10, -10, 10, 10).translated(offset);
  const QRectF stored(pinFrame.x(), screen_.screenSize().height() - pinFrame.y() - pinFrame.height(), pinFrame.width(),
                      pinFrame.height());  // screen points, y up
  EXPECT_TRUE(waitFor([&] { return manifestFrames().contains(stored); }, 10000))
      << "the manifest does not hold the moved frame";

  // Quit, as the tray's Quit does: the pin groups are written one last time.
  stopResident();
  EXPECT_FALSE(screenShowsPicture(moved, centre.topLeft())) << "the pin left with the program";
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Restored pins stay hidden until their group is shown.
  QThread::msleep(500);
  EXPECT_FALSE(screenShowsPicture(moved, centre.topLeft()));
  // The pin-group hot key (Super+H) shows the current group: the pin is back where it was left.
  // The toggle is pressed once, after the hot keys are known to be registered.
  ASSERT_NO_FATAL_FAILURE(waitForHotKeys());
  keys_.tap({keys_.keycodeForKeysym(0xffeb), keys_.keycodeForKeysym('h')});
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(moved, centre.topLeft()); }, 15000))
      << "the restored pin is not shown at its place";
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

TEST_P(PinsEndToEnd, ThePinHotKeyPinsAnImageCopiedByAnotherClient) {
  ASSERT_TRUE(screen_.setRootBackground(plainImage(screen_.screenSize())));
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Another client owns the clipboard with a PNG: a 300 x 200 part of the picture.
  const QRect part(QPoint(96, 144), QSize(300, 200));
  const QImage copied = patternImage(QSize(part.right() + 1, part.bottom() + 1)).copy(part);
  const QString file = home_.filePath(QStringLiteral("copied.png"));
  ASSERT_TRUE(copied.save(file, "PNG"));
  QProcess owner;
  owner.setProcessEnvironment(env_);
  owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                        QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file});
  ASSERT_TRUE(owner.waitForStarted(5000));
  screen_.movePointer(200, 200);
  // The pin appears centred on the screen under the pointer, one pixel per pixel.
  const QSize screenSize = screen_.screenSize();
  const QRect expected(QPoint((screenSize.width() - 300) / 2, (screenSize.height() - 200) / 2), QSize(300, 200));
  const QRect probe(expected.center() - QPoint(30, 20), QSize(60, 40));
  const QPoint source = part.topLeft() + (probe.topLeft() - expected.topLeft());
  ASSERT_NO_FATAL_FAILURE(waitForHotKeys());
  screen_.movePointer(200, 200);
  keys_.tap({keys_.keycodeForKeysym(0xffeb), keys_.keycodeForKeysym(0xffe1), keys_.keycodeForKeysym('v')});
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(probe, source); }, 15000))
      << "the clipboard image is not pinned at the centre of the screen";
  EXPECT_TRUE(screenShowsPicture(QRect(expected.topLeft(), QSize(20, 20)), part.topLeft()));
  owner.kill();
  owner.waitForFinished(2000);

  // A click on the pin and Ctrl+C put its image on the clipboard; another client reads it.
  click(expected.center());
  QByteArray png;
  bool onClipboard = false;
  for (int attempt = 0; attempt < 3 && !onClipboard; ++attempt) {
    keys_.tap({keys_.keycodeForKeysym(0xffe3), keys_.keycodeForKeysym('c')});
    onClipboard = waitFor(
        [&] {
          QProcess reader;
          reader.setProcessEnvironment(env_);
          reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                 QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
          if (!reader.waitForFinished(5000) || reader.exitCode() != 0) return false;
          png = reader.readAllStandardOutput();
          return png.startsWith("\x89PNG");
        },
        5000);
  }
  ASSERT_TRUE(onClipboard) << "the pin's image is not on the clipboard";
  QImage read;
  ASSERT_TRUE(read.loadFromData(png, "PNG"));
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), copied.convertToFormat(QImage::Format_RGB32));
}

TEST_P(PinsEndToEnd, ThePinHotKeyPinsACopiedColourAsACard) {
  ASSERT_TRUE(screen_.setRootBackground(plainImage(screen_.screenSize())));
  ASSERT_NO_FATAL_FAILURE(startResident());
  QProcess owner;
  owner.setProcessEnvironment(env_);
  owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                        QStringLiteral("-i")});
  ASSERT_TRUE(owner.waitForStarted(5000));
  owner.write("#3366cc");
  owner.closeWriteChannel();
  ASSERT_NO_FATAL_FAILURE(waitForHotKeys());
  screen_.movePointer(200, 200);
  keys_.tap({keys_.keycodeForKeysym(0xffeb), keys_.keycodeForKeysym(0xffe1), keys_.keycodeForKeysym('v')});
  // A 560 x 444 card centred on the screen; its swatch is the colour.
  const QSize screenSize = screen_.screenSize();
  const QPoint cardOrigin((screenSize.width() - 560) / 2, (screenSize.height() - 444) / 2);
  const QRect swatch(cardOrigin + QPoint(200, 50), QSize(160, 40));
  auto swatchShown = [&] {
    const QImage grab = screen_.grabScreen(swatch);
    if (grab.isNull()) return false;
    for (int y = 0; y < grab.height(); ++y)
      for (int x = 0; x < grab.width(); ++x)
        if ((grab.pixel(x, y) & 0xFFFFFF) != 0x3366cc) return false;
    return true;
  };
  EXPECT_TRUE(waitFor(swatchShown, 15000)) << "the colour card is not on the screen";
  const QImage background = screen_.grabScreen(QRect(cardOrigin + QPoint(4, 4), QSize(1, 1)));
  ASSERT_FALSE(background.isNull());
  EXPECT_EQ(background.pixel(0, 0) & 0xFFFFFF, 0xf7f8fbu);
  owner.kill();
  owner.waitForFinished(2000);
}

TEST_P(PinsEndToEnd, ThePinHotKeyPinsACopiedPictureFileAsAnImage) {
  ASSERT_TRUE(screen_.setRootBackground(plainImage(screen_.screenSize())));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect part(QPoint(480, 96), QSize(240, 160));
  const QImage picture = patternImage(QSize(part.right() + 1, part.bottom() + 1)).copy(part);
  const QString file = home_.filePath(QStringLiteral("picture.png"));
  ASSERT_TRUE(picture.save(file, "PNG"));
  // A file manager's copy: the file's URL.
  QProcess owner;
  owner.setProcessEnvironment(env_);
  owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                        QStringLiteral("-t"), QStringLiteral("text/uri-list"), QStringLiteral("-i")});
  ASSERT_TRUE(owner.waitForStarted(5000));
  owner.write(QUrl::fromLocalFile(file).toEncoded() + "\r\n");
  owner.closeWriteChannel();
  ASSERT_NO_FATAL_FAILURE(waitForHotKeys());
  screen_.movePointer(200, 200);
  keys_.tap({keys_.keycodeForKeysym(0xffeb), keys_.keycodeForKeysym(0xffe1), keys_.keycodeForKeysym('v')});
  const QSize screenSize = screen_.screenSize();
  const QRect expected(QPoint((screenSize.width() - 240) / 2, (screenSize.height() - 160) / 2), QSize(240, 160));
  const QRect probe(expected.center() - QPoint(30, 20), QSize(60, 40));
  EXPECT_TRUE(waitFor([&] { return screenShowsPicture(probe, part.topLeft() + (probe.topLeft() - expected.topLeft())); },
                      15000))
      << "the copied picture file is not pinned at the centre of the screen";
  owner.kill();
  owner.waitForFinished(2000);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, PinsEndToEnd,
                         ::testing::Values(WindowManager::None, WindowManager::Openbox),
                         [](const ::testing::TestParamInfo<WindowManager>& info) {
                           return info.param == WindowManager::None ? std::string("NoWindowManager")
                                                                    : std::string("Openbox");
                         });

}  // namespace
