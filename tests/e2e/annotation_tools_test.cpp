// Annotation tools end to end: the real vexmora binary on a private Xvfb and
// D-Bus session, played through XTest as a person would: a selection
// dragged out, a tool picked on the visible toolbar, clicks and typing in
// the selection, and the result read off the screen and off the clipboard
// (through another X client).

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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <optional>
#include <string>

#include <xcb/xcb.h>

#include "e2e/x11_test_client.h"
#include "support/x11_key_driver.h"
#include "toolbar/toolbar_action_table.h"

namespace {

using vex::test::MappedWindow;
using vex::test::X11KeyDriver;
using vex::test::X11TestClient;
using vex::test::waitFor;
using vex::test::windowManagerRunning;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "e2e_annotation_tools_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}


// A calm grey picture with a faint ramp: the default red of new annotations
// stands out from every pixel of it.
QRgb backgroundColor(int x, int y) { return qRgb(120 + (x % 7), 124 + (y % 5), 128 + ((x + y) % 3)); }

QImage backgroundImage(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = backgroundColor(x, y);
  }
  return image;
}

// The default annotation colour (0xFF2E1F), antialiased edges included.
bool reddish(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110 && qRed(c) - qGreen(c) > 90; }

// Row ranges (top, bottom inclusive) of an image that hold reddish pixels,
// separated by at least one row without any.
std::vector<std::pair<int, int>> reddishRowBands(const QImage& image) {
  std::vector<std::pair<int, int>> bands;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    bool any = false;
    for (int x = 0; x < argb.width() && !any; ++x) any = reddish(line[x]);
    if (!any) continue;
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.push_back({y, y});
  }
  return bands;
}


class AnnotationTools : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(screen_.connected());
    ASSERT_TRUE(keys_.connected());
    // With VEX_E2E_WINDOW_MANAGER=openbox the same runs under openbox.
    if (qEnvironmentVariable("VEX_E2E_WINDOW_MANAGER") == QStringLiteral("openbox")) {
      windowManager_.setProcessChannelMode(QProcess::MergedChannels);
      windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
      ASSERT_TRUE(windowManager_.waitForStarted(5000));
      ASSERT_TRUE(waitFor(windowManagerRunning, 15000)) << "openbox did not take the screen";
    }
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
    // No input method: keys come as the X server sends them.
    env_.remove(QStringLiteral("QT_IM_MODULE"));
    resident_.setProcessChannelMode(QProcess::MergedChannels);
  }

  void TearDown() override {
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
    if (HasFailure()) {
      log_ += resident_.readAll();
      std::fprintf(stderr, "vexmora output:\n%s\n", log_.constData());
    }
    if (windowManager_.state() != QProcess::NotRunning) {
      windowManager_.terminate();
      if (!windowManager_.waitForFinished(5000)) windowManager_.kill();
    }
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

  std::vector<MappedWindow> residentWindows() {
    std::vector<MappedWindow> result;
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      if (w.pid == resident_.processId()) result.push_back(w);
    }
    return result;
  }

  bool captureOpen() {
    const QRect screen(QPoint(0, 0), screen_.screenSize());
    for (const MappedWindow& w : residentWindows()) {
      if (w.geometry == screen) return true;
    }
    return false;
  }

  // The toolbar: one row of 36-pixel buttons below the selection.
  std::optional<QRect> toolbarGeometry() {
    for (const MappedWindow& w : residentWindows()) {
      const QRect g = w.geometry;
      // Right edges aligned, 10 pt below the selection.
      if (g.height() == 36 && g.width() % 36 == 0 && std::abs(g.right() - selection_.right()) <= 2 &&
          std::abs(g.top() - (selection_.bottom() + 11)) <= 3)
        return g;
    }
    return std::nullopt;
  }

  std::optional<uint32_t> toolbarWindow() {
    for (const MappedWindow& w : residentWindows()) {
      const auto g = toolbarGeometry();
      if (g && w.geometry == *g) return w.id;
    }
    return std::nullopt;
  }

  // The toolbar's pixels are on the screen at its place (not the dimmed picture).
  bool toolbarShown() {
    const auto g = toolbarGeometry();
    if (!g) return false;
    const QImage shown = screen_.grabScreen(*g);
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb dimmed = backgroundColor(g->x() + x, g->y() + y);
        differing += std::abs(qRed(shown.pixel(x, y)) - qRed(dimmed) * 3 / 5) > 12;
      }
    return differing > shown.width() * shown.height() / 4;
  }

  // Until the capture's windows are restacked by the stacking service, the
  // capture window is raised over its toolbar each time it takes the
  // keyboard: the test puts the toolbar back on top before clicking it, as a
  // window manager would for the window under the pointer.
  void bringToolbarUp() {
    const auto id = toolbarWindow();
    if (!id) return;
    if (!toolbarShown()) {
      xcb_connection_t* c = xcb_connect(nullptr, nullptr);
      const uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(c, *id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
      std::free(reply);
      xcb_disconnect(c);
    }
    waitFor([&] { return toolbarShown(); }, 3000);
  }

  // The centre of a toolbar button on the screen, from the toolbar's item list.
  std::optional<QPoint> toolbarButton(const char* action) {
    const auto toolbar = toolbarGeometry();
    if (!toolbar) return std::nullopt;
    const auto items = vex::toolbar::visibleToolbarItemsForMask(vex::toolbar::normalizedToolbarVisibleMask(std::nullopt), false);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].id == std::string_view(action))
        return toolbar->topLeft() + QPoint(36 * static_cast<int>(i) + 18, 18);
    }
    return std::nullopt;
  }

  void click(QPoint at) {
    screen_.movePointer(at.x(), at.y());
    screen_.sync();
    QThread::msleep(30);
    screen_.pressButton(1);
    QThread::msleep(30);
    screen_.releaseButton(1);
    screen_.sync();
  }

  void typeKeysym(uint32_t keysym) {
    keys_.tap({keys_.keycodeForKeysym(keysym)});
    keys_.sync();
    QThread::msleep(20);
  }

  // The picture, the resident, the capture hot key and a dragged selection
  // with its toolbar on the screen.
  void openCaptureWithToolbar() {
    const QSize screenSize = screen_.screenSize();
    ASSERT_TRUE(screen_.setRootBackground(backgroundImage(screenSize)));
    ASSERT_NO_FATAL_FAILURE(startResident());
    screen_.movePointer(selection_.x(), selection_.y());
    const uint8_t super = keys_.keycodeForKeysym(0xffeb), shift = keys_.keycodeForKeysym(0xffe1);
    const uint8_t keyA = keys_.keycodeForKeysym('a');
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      keys_.tap({super, shift, keyA});
      opened = waitFor([&] { return captureOpen(); }, 4000);
    }
    ASSERT_TRUE(opened);
    // The frozen picture shows dimmed before the drag starts.
    const QPoint probe(screenSize.width() - 30, screenSize.height() - 30);
    ASSERT_TRUE(waitFor(
        [&] {
          const QImage shown = screen_.grabScreen(QRect(probe, QSize(1, 1)));
          return !shown.isNull() && std::abs(qRed(shown.pixel(0, 0)) - qRed(backgroundColor(probe.x(), probe.y())) * 3 / 5) <= 4;
        },
        20000));
    screen_.pressButton(1);
    for (int step = 1; step <= 8; ++step) {
      screen_.movePointer(selection_.x() + selection_.width() * step / 8, selection_.y() + selection_.height() * step / 8);
      QThread::msleep(5);
    }
    screen_.releaseButton(1);
    ASSERT_TRUE(waitFor([&] { return toolbarButton("copy").has_value(); }, 20000));
    QThread::msleep(300);  // the toolbar's first paint
  }

  int reddishPixelsAround(QPoint centre, int radius) {
    const QImage shown = screen_.grabScreen(QRect(centre - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1)));
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) count += reddish(shown.pixel(x, y));
    return count;
  }

  // The longest vertical run of near-black pixels in any column of the area.
  int longestDarkColumn(const QRect& area) {
    const QImage shown = screen_.grabScreen(area);
    int longest = 0;
    for (int x = 0; x < shown.width(); ++x) {
      int run = 0;
      for (int y = 0; y < shown.height(); ++y) {
        const QRgb p = shown.pixel(x, y);
        run = qRed(p) < 70 && qGreen(p) < 70 && qBlue(p) < 70 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    return longest;
  }

  QByteArray readClipboardPng() {
    QProcess xclip;
    xclip.setProcessEnvironment(env_);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                          QStringLiteral("image/png"), QStringLiteral("-o")});
    if (!xclip.waitForFinished(10000)) {
      xclip.kill();
      xclip.waitForFinished(2000);
      return {};
    }
    return xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArray();
  }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
  QProcess windowManager_;
  QByteArray log_;
  X11TestClient screen_;
  X11KeyDriver keys_;
  const QRect selection_{QPoint(301, 181), QSize(421, 277)};
};

TEST_F(AnnotationTools, TwoLineTextTypedIntoTheEditorIsCopiedWithBothLines) {
  ASSERT_NO_FATAL_FAILURE(openCaptureWithToolbar());
  const auto textTool = toolbarButton("text");
  ASSERT_TRUE(textTool);
  bringToolbarUp();
  ASSERT_TRUE(toolbarShown());
  click(*textTool);
  const QPoint at = selection_.topLeft() + QPoint(60, 90);
  click(at);
  // Letters that are also capture keys (X cycles styles, W A S D move the
  // selection, C copies a colour) go into the text.
  for (uint32_t keysym : {'x', 'w', 'a', 's', 'd', 'c'}) typeKeysym(keysym);
  typeKeysym(0xff0d);  // Return: a second line
  for (uint32_t keysym : {'w', 'a', 's', 'd'}) typeKeysym(keysym);
  // The text shows on the screen while it is typed, the selection has not moved.
  ASSERT_TRUE(waitFor([&] { return reddishPixelsAround(at + QPoint(30, 20), 40) > 40; }, 20000));
  EXPECT_TRUE(captureOpen());
  // The caret after the red text is black (it blinks: wait for a frame that shows it).
  EXPECT_TRUE(waitFor([&] { return longestDarkColumn(QRect(at + QPoint(-10, -20), QSize(160, 100))) >= 12; }, 20000))
      << "no black caret beside the text";

  const auto copy = toolbarButton("copy");
  ASSERT_TRUE(copy);
  bringToolbarUp();
  click(*copy);
  ASSERT_TRUE(waitFor([&] { return !captureOpen(); }, 20000));
  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboardPng()).startsWith("\x89PNG\r\n\x1a\n"); }, 30000));
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  EXPECT_EQ(copied.size(), selection_.size()) << "the selection did not move or change";
  const auto bands = reddishRowBands(copied);
  ASSERT_EQ(bands.size(), 2u) << "two lines of text";
  // Both lines start where the click was, one below the other.
  EXPECT_GT(bands[0].first, 90 - 40);
  EXPECT_LT(bands[0].second, bands[1].first);
  EXPECT_LT(bands[1].second, 90 + 80);
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

TEST_F(AnnotationTools, BadgeDeletedWithDeleteComesBackWithUndo) {
  ASSERT_NO_FATAL_FAILURE(openCaptureWithToolbar());
  const auto badgeTool = toolbarButton("badge");
  ASSERT_TRUE(badgeTool);
  bringToolbarUp();
  ASSERT_TRUE(toolbarShown());
  click(*badgeTool);
  const QPoint at = selection_.center() + QPoint(40, 20);
  click(at);  // a badge, with its caption open for typing
  const QPoint beside = at + QPoint(-8, 0);  // on the filled circle, off the numeral
  ASSERT_TRUE(waitFor([&] { return reddishPixelsAround(beside, 2) >= 20; }, 20000));
  click(at);  // the badge itself: picked
  QThread::msleep(100);
  typeKeysym(0xffff);  // Delete
  ASSERT_TRUE(waitFor([&] { return reddishPixelsAround(beside, 2) == 0; }, 20000)) << "the badge is gone";
  const uint8_t control = keys_.keycodeForKeysym(0xffe3), keyZ = keys_.keycodeForKeysym('z');
  keys_.tap({control, keyZ});
  EXPECT_TRUE(waitFor([&] { return reddishPixelsAround(beside, 2) >= 20; }, 20000)) << "undo brings it back";
  EXPECT_TRUE(captureOpen());
}

}  // namespace
