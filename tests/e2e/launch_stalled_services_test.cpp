// A launch never waits on another program. The session's accessibility bus
// launcher, keyring and notification server are taken by a service that
// accepts every call and never answers, as a launcher still starting under
// load does; the resident still shows its tray icon and holds the capture hot
// key within the launch's time, and the first-launch window follows soon
// after. Runs without a window manager and under openbox.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include "e2e/vexmora_e2e.h"

namespace {

using namespace vex::test;

// Names whose owner a launch must never wait on.
const char* const kStalledNames[] = {
    "org.a11y.Bus",                   // the accessibility bus launcher
    "org.freedesktop.secrets",        // the keyring
    "org.freedesktop.Notifications",  // the notification server
};

// Tray icon and hot keys within this time of the start (tests run beside
// others, so the budget of a busy machine); the first-launch window within
// kWindowAfterMilliseconds of that.
constexpr int kTrayAndHotKeyMilliseconds = 3000;
constexpr int kWindowAfterMilliseconds = 2000;

// Takes every call on every path and never answers it.
class SilentService final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

class LaunchWithStalledServices : public VexmoraE2eTest {
 protected:
  void TearDown() override {
    VexmoraE2eTest::TearDown();
    // The names go back to the session once the resident has gone.
    if (owner_) QDBusConnection::disconnectFromBus(QString::fromLatin1(kOwnerName));
  }

  void ownStalledNames() {
    QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(kOwnerName));
    ASSERT_TRUE(owner.isConnected());
    owner_ = true;
    ASSERT_TRUE(owner.registerVirtualObject(QStringLiteral("/"), &silent_, QDBusConnection::SubPath));
    for (const char* name : kStalledNames)
      ASSERT_TRUE(owner.registerService(QString::fromLatin1(name))) << name << " is owned by another program";
  }

 private:
  static constexpr char kOwnerName[] = "stalled-services";
  SilentService silent_;
  bool owner_ = false;
};

TEST_P(LaunchWithStalledServices, TrayHotKeyAndFirstLaunchWindowComeWithoutWaitingOnThem) {
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(ownStalledNames());
  const std::vector<uint8_t> captureKey = keycodesFor('a', {0xffeb, 0xffe1});  // Super+Shift+A
  const QRect trayArea(screen().screenSize().width() - 120, 0, 120, 64);
  const auto docked = [&](const MappedWindow& w) {
    return w.geometry.width() <= 64 && w.geometry.height() <= 64 && w.geometry.width() >= 8 &&
           trayArea.contains(w.geometry.center());
  };

  QElapsedTimer sinceStart;
  sinceStart.start();
  ASSERT_NO_FATAL_FAILURE(launchResident());
  qint64 hotKeyAt = -1, trayAt = -1, windowAt = -1;
  waitFor(
      [&] {
        if (hotKeyAt < 0 && screen().hotKeyHeldByAnotherClient(captureKey)) hotKeyAt = sinceStart.elapsed();
        if (trayAt < 0 && waitForResidentWindow(docked, 0)) trayAt = sinceStart.elapsed();
        if (windowAt < 0 && settingsWindowShown()) windowAt = sinceStart.elapsed();
        return hotKeyAt >= 0 && trayAt >= 0 && windowAt >= 0;
      },
      60000);
  ASSERT_GE(hotKeyAt, 0) << "the capture hot key was never grabbed";
  ASSERT_GE(trayAt, 0) << "the icon never docked into the tray";
  ASSERT_GE(windowAt, 0) << "the first launch showed no settings window";
  EXPECT_LE(hotKeyAt, kTrayAndHotKeyMilliseconds) << "the hot key came " << hotKeyAt << " ms after the start";
  EXPECT_LE(trayAt, kTrayAndHotKeyMilliseconds) << "the tray icon came " << trayAt << " ms after the start";
  EXPECT_LE(windowAt, std::max(hotKeyAt, trayAt) + kWindowAfterMilliseconds)
      << "the settings window came " << windowAt << " ms after the start, the tray and hot key at "
      << std::max(hotKeyAt, trayAt) << " ms";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LaunchWithStalledServices, kAllWindowManagers, windowManagerName);

}  // namespace
