// A launch never waits on another program. The session's accessibility bus
// launcher, keyring, notification server and tray host watcher are taken by a
// service that accepts every call and never answers, as a launcher still
// starting under load does; the resident still holds the capture hot key
// within the launch's time, and the first-launch window follows soon after.
// The tray icon docks into the XEmbed tray as soon as the toolkit knows that
// no tray host answers over the bus: within the launch's time of the watcher's
// answer, or of the bus giving up on it (it waits on no other service). A
// launcher that answers (at once, or only after the launch) still gets the
// program onto the accessibility bus, where a screen reader finds it: the
// toolkit's bridge embeds the program's root with the registry. Runs without a
// window manager and under openbox.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "e2e/vexmora_e2e.h"

namespace launch_stalled_services_test {

namespace {

using namespace vex::test;

// Tray icon and hot keys within this time of the start: well under one
// unanswered call (25 s), with room for a machine whose every core is busy
// beside other tests (the launch's own time is launch_bench's to measure);
// the first-launch window within kWindowAfterMilliseconds of that bound. The
// window is built after the hot keys, and on a busy machine building it alone
// can take seconds, so it is bounded from the start, not from the hot key:
// what this test catches is a wait on a silent service, 25 s.
constexpr int kTrayAndHotKeyMilliseconds = 10000;
constexpr int kWindowAfterMilliseconds = 2000;
// How long the session bus lets a call wait for its answer: a watcher that
// never answers is given up on after this.
constexpr int kBusCallTimeoutMilliseconds = 25000;
// A resident ended beside them is gone within this (well under one
// unanswered call, so that waiting for one shows).
constexpr int kEndMilliseconds = 10000;
// The bounds above are a quiet machine's. They grow with the machine's
// slowness, but never past this, short of one unanswered call: a launch or an
// end that waits on a silent service still comes too late at any load.
constexpr int kMostBoundMilliseconds = kBusCallTimeoutMilliseconds - 3000;

int boundBelowAStall(int milliseconds) { return std::min(scaledDeadline(milliseconds), kMostBoundMilliseconds); }

const QString kLauncherName = QStringLiteral("org.a11y.Bus");
const QString kRegistryName = QStringLiteral("org.a11y.atspi.Registry");

// Names whose owner a launch must never wait on, besides the launcher.
const char* const kOtherStalledNames[] = {
    "org.freedesktop.secrets",        // the keyring
    "org.freedesktop.Notifications",  // the notification server
    "org.kde.StatusNotifierWatcher",  // the tray host's watcher, asked where tray icons go
};

enum class LauncherAnswers { Never, AfterLaunch, AtOnce };

// The accessibility bus launcher as the test wants it: it holds every call
// until `release()` (or never), then answers as a working launcher with the
// bus switched on. The accessibility bus it hands out is the session bus.
class Launcher final : public QDBusVirtualObject {
 public:
  explicit Launcher(bool holding) : holding_(holding) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (holding_)
      held_.push_back(message);
    else
      connection.send(answer(message));
    return true;
  }
  void release(const QDBusConnection& connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
    for (const QDBusMessage& message : held_) connection.send(answer(message));
    held_.clear();
  }

 private:
  static QDBusMessage answer(const QDBusMessage& call) {
    const QVariantMap status{{QStringLiteral("IsEnabled"), true}, {QStringLiteral("ScreenReaderEnabled"), true}};
    if (call.member() == QLatin1String("GetAddress"))
      return call.createReply(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")));
    if (call.member() == QLatin1String("GetAll")) return call.createReply(status);
    if (call.member() == QLatin1String("Get") && call.arguments().size() == 2)
      return call.createReply(QVariant::fromValue(QDBusVariant(status.value(call.arguments().at(1).toString(), false))));
    return call.createErrorReply(QDBusError::UnknownMethod, call.member());
  }

  std::mutex mutex_;
  bool holding_;
  std::vector<QDBusMessage> held_;
};

// The accessibility registry: answers every call with an error at once and
// keeps who asked to be embedded.
class Registry final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == QLatin1String("Embed")) {
      std::lock_guard<std::mutex> lock(mutex_);
      embedded_.push_back(message.service());
    }
    connection.send(message.createErrorReply(QDBusError::NotSupported, message.member()));
    return true;
  }
  std::vector<QString> embedded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return embedded_;
  }

 private:
  std::mutex mutex_;
  std::vector<QString> embedded_;
};

class LaunchWithStalledServices : public VexmoraE2eTest {
 protected:
  void TearDown() override {
    VexmoraE2eTest::TearDown();
    // The names go back to the session once the resident has gone.
    for (const QString& name : owners_) QDBusConnection::disconnectFromBus(name);
  }

  QDBusConnection ownNames(const QString& connectionName, QDBusVirtualObject* object, const QStringList& names) {
    QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    EXPECT_TRUE(owner.isConnected());
    owners_.append(connectionName);
    EXPECT_TRUE(owner.registerVirtualObject(QStringLiteral("/"), object, QDBusConnection::SubPath));
    for (const QString& name : names)
      EXPECT_TRUE(owner.registerService(name)) << name.toStdString() << " is owned by another program";
    return owner;
  }

  static QStringList stalledNames() {
    QStringList stalled{kLauncherName};
    for (const char* name : kOtherStalledNames) stalled.append(QString::fromLatin1(name));
    return stalled;
  }

  // Ends the resident once it holds its hot key, long before the bus gives
  // up on the silent services: it goes at once, waiting on none of them.
  void endBeforeTheServicesAnswer() {
    launcher_ = std::make_unique<Launcher>(true);
    ownNames(QStringLiteral("launcher"), launcher_.get(), stalledNames());
    ownNames(QStringLiteral("registry"), &registry_, {kRegistryName});
    ASSERT_FALSE(HasFailure());
    const std::vector<uint8_t> captureKey = keycodesFor('a', {0xffeb, 0xffe1});  // Super+Shift+A
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_NO_FATAL_FAILURE(launchResident());
    ASSERT_TRUE(waitFor([&] { return screen().hotKeyHeldByAnotherClient(captureKey); }, 60000))
        << "the capture hot key was never grabbed";
    ASSERT_LE(sinceStart.elapsed(), boundBelowAStall(kTrayAndHotKeyMilliseconds)) << "the hot key came too late to tell";
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    ASSERT_NO_FATAL_FAILURE(stopResident());
    std::printf("ended %lld ms after the start: gone %lld ms later\n", static_cast<long long>(sinceStart.elapsed() - sinceEnd.elapsed()),
                static_cast<long long>(sinceEnd.elapsed()));
    EXPECT_LE(sinceEnd.elapsed(), boundBelowAStall(kEndMilliseconds))
        << "the resident took " << sinceEnd.elapsed() << " ms to end beside services that never answer";
  }

  // Launches the resident beside a launcher that answers as `answers` says
  // and checks the launch's times; with an answering launcher, also that the
  // resident is embedded with the accessibility registry.
  void launchBesideLauncher(LauncherAnswers answers) {
    ASSERT_NO_FATAL_FAILURE(startTray());
    launcher_ = std::make_unique<Launcher>(answers != LauncherAnswers::AtOnce);
    QDBusConnection launcherBus = ownNames(QStringLiteral("launcher"), launcher_.get(), stalledNames());
    ownNames(QStringLiteral("registry"), &registry_, {kRegistryName});
    ASSERT_FALSE(HasFailure());

    const std::vector<uint8_t> captureKey = keycodesFor('a', {0xffeb, 0xffe1});  // Super+Shift+A
    const QRect trayArea(screen().screenSize().width() - 120, 0, 120, 64);
    const auto docked = [&](const MappedWindow& w) {
      return w.geometry.width() <= 64 && w.geometry.height() <= 64 && w.geometry.width() >= 8 &&
             trayArea.contains(w.geometry.center());
    };

    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_NO_FATAL_FAILURE(launchResident());
    qint64 hotKeyAt = -1, windowAt = -1;
    waitFor(
        [&] {
          if (hotKeyAt < 0 && screen().hotKeyHeldByAnotherClient(captureKey)) hotKeyAt = sinceStart.elapsed();
          if (windowAt < 0 && settingsWindowShown()) windowAt = sinceStart.elapsed();
          return hotKeyAt >= 0 && windowAt >= 0;
        },
        60000);
    ASSERT_GE(hotKeyAt, 0) << "the capture hot key was never grabbed";
    ASSERT_GE(windowAt, 0) << "the first launch showed no settings window";
    std::printf("launch beside the launcher: hot key %lld ms, first-launch window %lld ms\n",
                static_cast<long long>(hotKeyAt), static_cast<long long>(windowAt));
    EXPECT_LE(hotKeyAt, boundBelowAStall(kTrayAndHotKeyMilliseconds)) << "the hot key came " << hotKeyAt << " ms after the start";
    EXPECT_LE(windowAt, boundBelowAStall(kTrayAndHotKeyMilliseconds + kWindowAfterMilliseconds))
        << "the settings window came " << windowAt << " ms after the start, the hot key at " << hotKeyAt << " ms";

    // The tray icon: once the watcher has answered (at once, or when it is
    // let go), or once the bus has given up on it.
    if (answers == LauncherAnswers::AfterLaunch) launcher_->release(launcherBus);
    const qint64 watcherKnownAt = answers == LauncherAnswers::AtOnce        ? 0
                                  : answers == LauncherAnswers::AfterLaunch ? sinceStart.elapsed()
                                                                            : kBusCallTimeoutMilliseconds;
    qint64 trayAt = -1;
    waitFor(
        [&] {
          if (waitForResidentWindow(docked, 0)) trayAt = sinceStart.elapsed();
          return trayAt >= 0;
        },
        watcherKnownAt + 60000);
    ASSERT_GE(trayAt, 0) << "the icon never docked into the tray";
    std::printf("launch beside the launcher: tray %lld ms (the watcher known at %lld ms)\n",
                static_cast<long long>(trayAt), static_cast<long long>(watcherKnownAt));
    EXPECT_LE(trayAt, watcherKnownAt + boundBelowAStall(kTrayAndHotKeyMilliseconds))
        << "the tray icon came " << trayAt << " ms after the start, the watcher known at " << watcherKnownAt << " ms";
    if (answers == LauncherAnswers::Never) {
      // A person who started it from a terminal reads why the icon is late.
      EXPECT_NE(residentOutput().find("org.kde.StatusNotifierWatcher"), std::string::npos) << residentOutput();
    }

    if (answers != LauncherAnswers::Never) {
      QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
      const auto embeddedResident = [&] {
        for (const QString& sender : registry_.embedded())
          if (bus->servicePid(sender).value() == uint(residentPid())) return true;
        return false;
      };
      EXPECT_TRUE(waitFor(embeddedResident, 20000))
          << "the resident never joined the accessibility bus: a screen reader would not find it";
    }
    EXPECT_TRUE(residentRunning()) << residentOutput();
  }

 private:
  // Kept until the names are given up (in TearDown), as calls may come until then.
  std::unique_ptr<Launcher> launcher_;
  Registry registry_;
  QStringList owners_;
};

TEST_P(LaunchWithStalledServices, TrayHotKeyAndFirstLaunchWindowComeWithoutWaitingOnThem) {
  launchBesideLauncher(LauncherAnswers::Never);
}

// A launcher that was still starting at the launch: once it answers, the
// program joins the accessibility bus without a restart.
TEST_P(LaunchWithStalledServices, ALauncherThatAnswersLateStillGetsTheProgramOntoTheAccessibilityBus) {
  launchBesideLauncher(LauncherAnswers::AfterLaunch);
}

TEST_P(LaunchWithStalledServices, AWorkingLauncherWithTheBusOnGetsTheProgramOntoTheAccessibilityBus) {
  launchBesideLauncher(LauncherAnswers::AtOnce);
}

TEST_P(LaunchWithStalledServices, EndedBeforeTheyAnswerItGoesAtOnce) { endBeforeTheServicesAnswer(); }

INSTANTIATE_TEST_SUITE_P(WindowManagers, LaunchWithStalledServices, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace launch_stalled_services_test
