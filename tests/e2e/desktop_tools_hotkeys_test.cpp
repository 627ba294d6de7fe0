// The desktop tools end to end: the real vexmora binary on a private Xvfb and
// D-Bus session with a fresh HOME. Super+Alt+R, Super+Alt+C and Super+Alt+M
// (pressed through XTest) open the scale ruler, the caliper and the angle
// measure; each is found drawn on the screen (a grab of the root window shows
// the tool's own pixels at its place over a plain background) and Esc closes
// it again. With VEX_E2E_WINDOW_MANAGER=openbox the same runs under openbox.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "e2e/x11_test_client.h"
#include "support/x11_key_driver.h"

namespace {

using vex::test::MappedWindow;
using vex::test::X11KeyDriver;
using vex::test::X11TestClient;
using vex::test::waitFor;
using vex::test::windowManagerRunning;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "e2e_desktop_tools_hotkeys_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}


// X keycodes of the letters (evdev positions + 8).
constexpr uint8_t kKeyR = 19 + 8, kKeyC = 46 + 8, kKeyM = 50 + 8;
const QColor kBackground(70, 150, 90);


struct ToolCase {
  const char* name;
  uint8_t key;
  // A place where the tool always draws, for a screen of the size.
  QPoint (*probe)(QSize screen);
};

const ToolCase kTools[] = {
    // The HUD at the lower left.
    {"scale ruler", kKeyR, [](QSize s) { return QPoint(100, s.height() - 40); }},
    // The long arm, right of the corner and inside the band.
    {"caliper", kKeyC,
     [](QSize s) {
       const int longLength = 2 * s.height() / 3;
       const int originX = (s.width() - longLength) / 2;
       const int originY = static_cast<int>((s.height() - s.height() / 3) * 0.42);
       return QPoint(originX + longLength / 2, originY + 30);
     }},
    // The hint panel at the top centre.
    {"angle measure", kKeyM, [](QSize s) { return QPoint(s.width() / 2, 81); }},
};

class DesktopToolsHotkeys : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(screen_.connected());
    ASSERT_TRUE(keys_.connected());
    QImage plain(screen_.screenSize(), QImage::Format_RGB32);
    plain.fill(kBackground);
    ASSERT_TRUE(screen_.setRootBackground(plain));
    if (qEnvironmentVariable("VEX_E2E_WINDOW_MANAGER") == QStringLiteral("openbox")) {
      windowManager_.setProcessChannelMode(QProcess::MergedChannels);
      windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
      ASSERT_TRUE(windowManager_.waitForStarted(5000));
      ASSERT_TRUE(waitFor(windowManagerRunning, 15000)) << "openbox did not take the screen";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      const QString path = home_.path() + QLatin1Char('/') + QLatin1String(name);
      ASSERT_TRUE(QDir().mkpath(path));
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      env.insert(QLatin1String(name), path);
    }
    env.remove(QStringLiteral("VEXMORA_SELF_TEST"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VEXMORA_LOG_STDERR"), QStringLiteral("1"));
    resident_.setProcessChannelMode(QProcess::MergedChannels);
    resident_.setProcessEnvironment(env);
    resident_.setWorkingDirectory(home_.path());
    resident_.start(QStringLiteral(VEXMORA_BINARY), {});
    ASSERT_TRUE(resident_.waitForStarted(5000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value(); },
                        15000));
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
    if (HasFailure()) std::fprintf(stderr, "vexmora output:\n%s\n", resident_.readAll().constData());
    if (windowManager_.state() != QProcess::NotRunning) {
      windowManager_.terminate();
      if (!windowManager_.waitForFinished(5000)) {
        windowManager_.kill();
        windowManager_.waitForFinished(2000);
      }
    }
  }

  // The screen at the point differs clearly from the plain background.
  bool toolDrawnAt(QPoint p) {
    const QImage shown = screen_.grabScreen(QRect(p - QPoint(2, 2), QSize(5, 5)));
    if (shown.isNull()) return false;
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QColor c = shown.pixelColor(x, y);
        if (std::abs(c.red() - kBackground.red()) + std::abs(c.green() - kBackground.green()) +
                std::abs(c.blue() - kBackground.blue()) > 60) {
          ++differing;
        }
      }
    }
    return differing >= 20;
  }

  bool backgroundAt(QPoint p) {
    const QImage shown = screen_.grabScreen(QRect(p, QSize(1, 1)));
    if (shown.isNull()) return false;
    const QColor c = shown.pixelColor(0, 0);
    return std::abs(c.red() - kBackground.red()) + std::abs(c.green() - kBackground.green()) +
               std::abs(c.blue() - kBackground.blue()) <= 6;
  }

  // A full-screen window of ours is mapped (under a window manager its frame, which has no pid).
  bool panelMapped() {
    const QSize size = screen_.screenSize();
    const bool managed = windowManagerRunning();
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      const bool ours = w.pid == resident_.processId() || (managed && w.pid == -1);
      if (ours && w.geometry.contains(QRect(QPoint(0, 0), size))) return true;
    }
    return false;
  }

  // Presses the hot key until a panel maps (the resident's bus name is up a
  // moment before its hot keys are grabbed), then waits for the tool's pixels.
  bool toolOpensWith(const std::vector<uint8_t>& keys, QPoint probe) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      keys_.tap(keys);
      if (waitFor([&] { return panelMapped(); }, 15000)) return waitFor([&] { return toolDrawnAt(probe); }, 30000);
    }
    return false;
  }

  QTemporaryDir home_;
  QProcess windowManager_;
  QProcess resident_;
  X11TestClient screen_;
  X11KeyDriver keys_;
};

TEST_F(DesktopToolsHotkeys, HotKeysOpenEachToolOnScreenAndEscClosesIt) {
  const uint8_t super = keys_.keycodeForKeysym(0xffeb), alt = keys_.keycodeForKeysym(0xffe9);
  const uint8_t esc = keys_.keycodeForKeysym(0xff1b);
  ASSERT_TRUE(super && alt && esc);
  const QSize size = screen_.screenSize();
  // The pointer rests on the screen away from every probe.
  screen_.movePointer(size.width() - 200, size.height() / 2);
  screen_.sync();
  for (const ToolCase& tool : kTools) {
    const QPoint probe = tool.probe(size);
    ASSERT_TRUE(waitFor([&] { return backgroundAt(probe); }, 10000)) << tool.name << ": the screen is not plain";
    ASSERT_TRUE(toolOpensWith({super, alt, tool.key}, probe)) << tool.name << " was not drawn at " << probe.x()
                                                              << "," << probe.y();
    EXPECT_TRUE(panelMapped()) << tool.name << ": no window of ours covers the screen";
    if (tool.key == kKeyR) {
      // Two anchors clicked 96 px apart: the segment's label box shows 17 px above the line.
      const QPoint label(548, 400 - 17);
      ASSERT_TRUE(backgroundAt(label));
      // A window manager placing the fresh panel may swallow the first clicks:
      // the pair is clicked again (either order gives the same label) until it shows.
      bool labelled = false;
      for (int attempt = 0; attempt < 3 && !labelled; ++attempt) {
        for (const QPoint at : {QPoint(500, 400), QPoint(596, 400)}) {
          screen_.movePointer(at.x() + 1, at.y());
          screen_.movePointer(at.x(), at.y());
          screen_.pressButton(1);
          screen_.releaseButton(1);
          screen_.sync();
        }
        labelled = waitFor([&] { return toolDrawnAt(label); }, 12000);
      }
      EXPECT_TRUE(labelled) << "no length label after two clicks";
      screen_.movePointer(size.width() - 200, size.height() / 2);
    }
    keys_.tap({esc});
    EXPECT_TRUE(waitFor([&] { return backgroundAt(probe); }, 30000)) << tool.name << " stayed after Esc";
  }
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

}  // namespace
