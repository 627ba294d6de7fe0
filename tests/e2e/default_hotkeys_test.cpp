// The default global hot keys, end to end: the real vexmora binary runs on a
// private Xvfb and D-Bus session with a fresh HOME (nothing stored), and this
// test presses keys through XTest as the user would. The keys that would have
// been Alt+letter by themselves are Super+Alt+letter, so Alt+letter still
// reaches the menus of other applications: another X client can grab it while
// the resident runs. With VEX_E2E_WINDOW_MANAGER=openbox the same runs under
// openbox, started here before the resident.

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
  static char name[] = "e2e_default_hotkeys_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}


// X keycodes of the letters (evdev positions + 8) and the X modifier bits.
constexpr uint8_t kKeyG = 34 + 8, kKeyL = 38 + 8, kKeyW = 17 + 8, kKeyF = 33 + 8, kKeyD = 32 + 8, kKeyY = 21 + 8;
constexpr uint16_t kXMod1 = 0x08;  // Alt

// Whether a window manager holds the screen's WM_S0 selection.

class DefaultHotkeys : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(screen_.connected());
    ASSERT_TRUE(keys_.connected());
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

  std::vector<MappedWindow> captureWindows() {
    std::vector<MappedWindow> result;
    const QRect screen(QPoint(0, 0), screen_.screenSize());
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      if (w.pid == resident_.processId() && w.geometry == screen) result.push_back(w);
    }
    return result;
  }

  // Presses the keys until a capture window is mapped: the resident's bus
  // name is up a moment before its hot keys are grabbed.
  bool captureOpensWith(const std::vector<uint8_t>& keys) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      keys_.tap(keys);
      if (waitFor([&] { return !captureWindows().empty(); }, 4000)) return true;
    }
    return false;
  }

  QTemporaryDir home_;
  QProcess windowManager_;
  QProcess resident_;
  X11TestClient screen_;
  X11KeyDriver keys_;
};

TEST_F(DefaultHotkeys, SuperAltLetterStartsTheCaptureAndAltLetterStaysFree) {
  const uint8_t super = keys_.keycodeForKeysym(0xffeb), alt = keys_.keycodeForKeysym(0xffe9);
  ASSERT_TRUE(super && alt);

  // Super+Alt+G: GIF capture over the frozen screen.
  ASSERT_TRUE(captureOpensWith({super, alt, kKeyG})) << "Super+Alt+G opened no capture";

  // Every letter a default used to take with Alt alone is free for another
  // application's menus while the resident holds its hot keys.
  X11KeyDriver other;
  ASSERT_TRUE(other.connected());
  for (uint8_t key : {kKeyG, kKeyL, kKeyW, kKeyF, kKeyD, kKeyY}) {
    EXPECT_EQ(other.grabKey(key, kXMod1), 0) << "Alt+ keycode " << int(key) << " is held by the resident";
  }
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

}  // namespace
