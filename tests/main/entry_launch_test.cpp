// Launch and shutdown order of the application delegate, with every service
// of the other subsystems replaced by a recorder, and the launch steps that
// work on the user defaults.
#include "main/app_delegate.h"
#include "app/text/localized_text.h"
#include "app/update/update_configuration.h"
#include "platform/data/user_defaults.h"
#include "platform/desktop/instance_bus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/slowness.h"

namespace vex::app {
namespace entry_launch_test {
namespace {

// Drives AppDelegate through launch and shutdown in a temporary home and compares the service
// calls it makes with the expected order. The fixture prepares the environment and an empty
// defaults file; recordAll then fills the delegate's services with recorders that append to one
// shared list, calls. A test sets its environment and options, calls
// applicationWillFinishLaunching, which takes the single-instance lock, then
// applicationDidFinishLaunching, which runs the steps, and may end with applicationWillTerminate.
// Two tests skip the first call because they look only at what the second does to the stored
// defaults.
QApplication& application() {
  static int argc = 1;
  static char name[] = "app_entry_launch_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing the application down among other static
  // objects at exit is not supported by Qt.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Waits for `done`; `milliseconds` is a quiet machine's and grows with the load.
bool processEventsUntil(const std::function<bool()>& done, int milliseconds) {
  const int limit = vex::test::scaledDeadline(milliseconds);
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Asks once more after the loop, so a condition met during the last pass still counts even if
  // the time has run out. The condition is therefore evaluated repeatedly and must not change
  // anything.
  return done();
}

// Lets the events of a fixed time through: a grace period after which
// something must not have happened, which the load does not lengthen.
void processEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Holds the temporary home and the call list. The delegates are locals of the test bodies and so
// are destroyed before these members, which the recording closures reach through this.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      // HOME becomes <temporary folder>/HOME, and so on for the other three. The variables belong
      // to the whole process and are not put back; the next test's SetUp overwrites them.
      const QString path = home_.path() + QLatin1Char('/') + QLatin1String(name);
      setenv(name, path.toUtf8().constData(), 1);
    }
    // Clears the self-test name an earlier test left in the process, and the machine's own
    // language settings, which would otherwise decide the first-launch language.
    for (const char* name : {"VEXMORA_SELF_TEST", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
    // An update service, as a release build names one (through the test's
    // environment here); a case without it unsets these.
    setenv("VEXMORA_TEST_UPDATE_URL", "https://localhost/api/app/update/product/vexmora", 1);
    setenv("VEXMORA_TEST_UPDATE_DOMAIN", "localhost", 1);
    setenv("VEXMORA_TEST_UPDATE_PUBLIC_KEY", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", 1);
    platform::UserDefaults::resetStandard();
    // The file is removed between two resets, so neither values loaded earlier nor values on disk
    // carry over. This matters when a test calls SetUp again in the same home.
    QFile::remove(platform::UserDefaults::standardFilePath());
    platform::UserDefaults::resetStandard();
  }

  // Every service records its name; results are what the subsystem would answer.
  void recordAll(AppServices& s) {
    // Each closure keeps its own copy of the name, since the parameter is gone once note returns.
    // noteTrue does the same for services that report success as a bool.
    auto note = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
    auto noteTrue = [this](std::string name) {
      return [this, name] {
        calls.push_back(name);
        return true;
      };
    };
    s.pins.restorePersistedPinGroups = noteTrue("restorePersistedPinGroups");
    s.pins.shutdownPinGroups = note("shutdownPinGroups");
    s.pins.shutdownMousePassthroughMonitor = note("shutdownMousePassthroughMonitor");
    s.pins.shutdownMarkdownRenderer = note("shutdownMarkdownRenderer");
    s.history.createCurrentSelectionReader = note("createCurrentSelectionReader");
    s.history.cancelPendingSelectionRequest = note("cancelPendingSelectionRequest");
    s.history.syncClipboardRecorder = note("syncClipboardRecorder");
    s.history.shutdownClipboardRecorder = note("shutdownClipboardRecorder");
    s.history.shutdownHistoryDock = note("shutdownHistoryDock");
    s.history.shutdownCaptureHistory = note("shutdownCaptureHistory");
    s.desktopTools.closeAllTools = note("closeAllTools");
    s.settings.showPermissionWindowAtLaunchIfNeeded = note("showPermissionWindowAtLaunchIfNeeded");
    // The answer depends on the first argument, 5 for "a" and 8 for anything else, so replies to
    // two requests can be told apart. An empty list gives an empty first argument and thus 8.
    s.automation.handleExternalArguments = [this](const QStringList& arguments) {
      calls.push_back("handleExternalArguments:" + arguments.join(QLatin1Char(' ')).toStdString());
      return arguments.value(0) == QLatin1String("a") ? 5 : 8;
    };
    s.automation.runSelfTestIfRequested = note("runSelfTestIfRequested");
    s.automation.runTrayMenuSelfTest = note("runTrayMenuSelfTest");
    s.automation.runCurrentSelectionSelfTest = note("runCurrentSelectionSelfTest");
    s.automation.runUIElementRecognitionSelfTest = note("runUIElementRecognitionSelfTest");
    s.shell.setupTray = note("setupTray");
    s.shell.setupHotKeyHandler = note("setupHotKeyHandler");
    s.shell.registerGlobalHotkey = noteTrue("registerGlobalHotkey");
    s.shell.registerClipboardHotkey = noteTrue("registerClipboardHotkey");
    s.shell.registerHistoryHotkey = noteTrue("registerHistoryHotkey");
    s.shell.registerModeHotkeys = note("registerModeHotkeys");
    s.commands.setupOverlayCloseObserver = note("setupOverlayCloseObserver");
    s.commands.registerServicesProvider = note("registerServicesProvider");
    s.commands.withdrawServicesProvider = note("withdrawServicesProvider");
    s.commands.subscribePinGroupHudNotification = note("subscribePinGroupHudNotification");
    s.commands.stopPinGroupSelection = note("stopPinGroupSelection");
    s.commands.registerUpdateNotificationCategory = note("registerUpdateNotificationCategory");
    // The flag becomes part of the recorded name, so a test can look for an automatic check in
    // particular.
    s.commands.checkForUpdatesAutomatically = [this](bool automatic) {
      calls.push_back(automatic ? "checkForUpdatesAutomatically:yes" : "checkForUpdatesAutomatically:no");
    };
  }

  QTemporaryDir home_;
  std::vector<std::string> calls;
};

TEST_F(LaunchTest, LaunchAndShutdownRunEveryStepInOrderAndAnswerQueuedRequests) {
  AppDelegate::Options options;
  // The lock lies in the temporary home, so an instance already running for the user does not make
  // this delegate a secondary one.
  options.lockFolder = home_.path() + QStringLiteral("/lock");
  options.busConnectionName = QStringLiteral("launch-resident");
  AppDelegate delegate(options);
  recordAll(delegate.services());
  // These stand for the process's own command line. They are handled in the same launch step as
  // forwarded requests, but before them.
  delegate.setStartupActionArguments({QStringLiteral("status")});
  delegate.applicationWillFinishLaunching();
  ASSERT_FALSE(delegate.secondaryInstance());
  ASSERT_GE(delegate.singleInstanceLockFileDescriptor(), 0);

  // Two second instances forward requests while the tray does not exist yet.
  platform::InstanceBus peer(QStringLiteral("launch-peer"));
  ASSERT_TRUE(peer.open(nullptr));
  std::vector<std::pair<QString, QVariant>> replies;
  // Keeps the reply's name next to its result, because each request below asks for its answer
  // under a name of its own.
  peer.setHandler([&](const QString&, const QString& name, const QVariantMap& info) {
    replies.emplace_back(name, info.value(QStringLiteral("result")));
  });
  // Replaces the recorder of the first launch step, which comes before setupTray, with one that
  // also sends the requests. It still records the step's name, so the expected list holds for it
  // too.
  delegate.services().history.createCurrentSelectionReader = [&] {
    calls.push_back("createCurrentSelectionReader");
    const auto owner = peer.ownerOf(platform::InstanceBus::busNameForNamespace(delegate.singleInstanceNamespace()));
    // A failed ASSERT inside a lambda leaves only the lambda. The launch would go on without the
    // requests, and the later comparison of the calls would fail.
    ASSERT_TRUE(owner.has_value());
    const QString wake = delegate.singleInstanceNotificationName();
    peer.post(*owner, wake, {{"requesterPID", 1}, {"arguments", QStringList{"a"}}, {"responseName", "reply.1"}});
    peer.post(*owner, wake, {{"requesterPID", 2}, {"arguments", QStringList{"b"}}, {"responseName", "reply.2"}});
    peer.flush();
    // The queue counts as filled from the first request on, so this wait alone does not prove that
    // both have arrived.
    processEventsUntil([&] { return delegate.hasQueuedExternalRequests(); }, 5000);
    processEventsFor(200);  // let the second one in too
  };

  delegate.applicationDidFinishLaunching();
  // The requests queued during the first step are answered after the startup arguments, in the
  // order they were sent, and before any hot key is set up. By then the tray exists and the pin
  // groups are restored.
  const std::vector<std::string> launch = {
      "createCurrentSelectionReader",
      "setupTray",
      "subscribePinGroupHudNotification",
      "restorePersistedPinGroups",
      "registerUpdateNotificationCategory",
      "handleExternalArguments:status",
      "handleExternalArguments:a",
      "handleExternalArguments:b",
      "setupHotKeyHandler",
      "registerGlobalHotkey",
      "registerClipboardHotkey",
      "registerHistoryHotkey",
      "registerModeHotkeys",
      "setupOverlayCloseObserver",
      "showPermissionWindowAtLaunchIfNeeded",
      "syncClipboardRecorder",
      "registerServicesProvider",
      "runSelfTestIfRequested",
  };
  EXPECT_EQ(calls, launch);
  EXPECT_FALSE(delegate.hasQueuedExternalRequests());
  EXPECT_EQ(delegate.pendingCaptureOptions().irregularMode, 1);
  EXPECT_EQ(delegate.pendingCaptureOptions().fixedPolygonSides, 4);

  // Each forwarded request is answered with its own result; the update check
  // follows 3 s after launch.
  ASSERT_TRUE(processEventsUntil([&] { return replies.size() == 2; }, 5000));
  // The results trace back to the recorder: "a" was sent as reply.1 and gives 5, "b" as reply.2
  // and gives 8.
  EXPECT_EQ(replies[0].first, QStringLiteral("reply.1"));
  EXPECT_EQ(replies[0].second.toUInt(), 5u);
  EXPECT_EQ(replies[1].first, QStringLiteral("reply.2"));
  EXPECT_EQ(replies[1].second.toUInt(), 8u);
  // AutoUpdateEnabled is not set in this test, so the check is expected with untouched defaults.
  EXPECT_TRUE(processEventsUntil([&] { return calls.back() == "checkForUpdatesAutomatically:yes"; }, 4000));

  // Drops the launch calls, so the next comparison sees the shutdown steps alone.
  calls.clear();
  delegate.applicationWillTerminate();
  const std::vector<std::string> shutdown = {
      "closeAllTools",          "withdrawServicesProvider", "shutdownClipboardRecorder",
      "shutdownMarkdownRenderer", "shutdownHistoryDock",    "shutdownCaptureHistory",
      "stopPinGroupSelection",  "shutdownPinGroups",        "shutdownMousePassthroughMonitor",
      "cancelPendingSelectionRequest",
  };
  EXPECT_EQ(calls, shutdown);
  EXPECT_EQ(delegate.singleInstanceLockFileDescriptor(), -1);
}

// A SIGTERM during the launch: the launch stops at its next step and runs
// nothing after it (no first-launch window counted as shown, no hot key), and
// the shutdown writes the pin groups back only when the launch had read them,
// never the default group alone over the user's stored ones.
TEST_F(LaunchTest, ALaunchStoppedBetweenItsStepsGoesNoFurtherAndKeepsTheStoredPinGroups) {
  // Repeats the launch with one more step allowed each round until a round is never stopped. This
  // tries each point at which the delegate asks whether to stop, without the test knowing how many
  // there are.
  std::vector<std::string> wholeLaunch;
  bool stoppedBeforeTheGroupsWereRead = false, stoppedAfter = false;
  for (int stepsAllowed = 0;; ++stepsAllowed) {
    SCOPED_TRACE("stopped after " + std::to_string(stepsAllowed) + " steps");
    AppDelegate::Options options;
    options.lockFolder = home_.path() + QStringLiteral("/lock");
    options.busConnectionName = QStringLiteral("stopped-launch-%1").arg(stepsAllowed);
    AppDelegate delegate(options);
    recordAll(delegate.services());
    calls.clear();
    int asked = 0;
    // With stepsAllowed at 2, questions one and two are answered no and the third yes, leaving
    // asked at 3. It is installed before both launch calls, so a question in either is counted.
    delegate.setLaunchStopRequested([&] { return ++asked > stepsAllowed; });
    delegate.applicationWillFinishLaunching();
    // The rounds share one lock folder, so this also shows that the previous round's delegate has
    // let go of the lock.
    ASSERT_FALSE(delegate.secondaryInstance());
    delegate.applicationDidFinishLaunching();
    const std::vector<std::string> launch = calls;
    // The launch ran whole if no question was answered yes. If it asks N questions, that first
    // happens with stepsAllowed equal to N.
    const bool whole = asked <= stepsAllowed;
    // The message is built only when the check fails, and then the list has a front element to
    // print.
    if (stepsAllowed == 0) { EXPECT_TRUE(launch.empty()) << "a launch stopped at once ran " << launch.front(); }
    if (whole) {
      wholeLaunch = launch;
    } else {
      // This holds for each stopped round, so the last question must come before the permission
      // window step. A new stop point after that step would break the check.
      EXPECT_EQ(std::count(launch.begin(), launch.end(), "showPermissionWindowAtLaunchIfNeeded"), 0);
      EXPECT_EQ(std::count(launch.begin(), launch.end(), "runSelfTestIfRequested"), 0);
    }
    // The line below files a stopped round under one side of this step. A whole launch changes
    // neither flag, because !whole is false.
    const bool groupsRead = std::count(launch.begin(), launch.end(), "restorePersistedPinGroups") == 1;
    (groupsRead ? stoppedAfter : stoppedBeforeTheGroupsWereRead) |= !whole;

    calls.clear();
    delegate.applicationWillTerminate();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "shutdownPinGroups"), groupsRead ? 1 : 0);
    EXPECT_EQ(delegate.singleInstanceLockFileDescriptor(), -1) << "the lock stays held";
    if (whole) break;
    // Bounds the otherwise endless loop in case the delegate asks again and again and never gets
    // through.
    ASSERT_LT(stepsAllowed, 100) << "the launch never ran whole";
  }
  // Without a stop on both sides, the shutdown check above would have covered only one of its two
  // outcomes.
  EXPECT_TRUE(stoppedBeforeTheGroupsWereRead && stoppedAfter) << "no stop on either side of reading the pin groups";
  EXPECT_EQ(wholeLaunch.back(), "runSelfTestIfRequested");
}

TEST_F(LaunchTest, LaunchTimeSelfTestReplacesTheRestOfTheLaunch) {
  setenv("VEXMORA_SELF_TEST", "tray", 1);
  // Updates are switched on explicitly, so the missing check at the end is due to the self-test
  // and not to the setting.
  platform::UserDefaults::standard().setBool(QStringLiteral("AutoUpdateEnabled"), true);
  AppDelegate delegate;
  recordAll(delegate.services());
  delegate.applicationWillFinishLaunching();
  EXPECT_EQ(delegate.singleInstanceLockFileDescriptor(), -1);  // no guard in this self-test
  delegate.applicationDidFinishLaunching();
  // Guards the back() call below, which is undefined on an empty vector.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "runTrayMenuSelfTest");
  for (const char* absent : {"setupHotKeyHandler", "registerGlobalHotkey", "registerServicesProvider",
                             "showPermissionWindowAtLaunchIfNeeded", "syncClipboardRecorder"}) {
    EXPECT_EQ(std::count(calls.begin(), calls.end(), absent), 0) << absent;
  }
  // The check would come 3 s after launch; the extra 300 ms let it show up if it had been
  // scheduled.
  processEventsFor(3300);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "checkForUpdatesAutomatically:yes"), 0);
}

// Unlike the tray self-test, this one goes through the common last step, runSelfTestIfRequested,
// so the ordinary steps such as registering the services provider still run.
TEST_F(LaunchTest, OtherSelfTestsSkipThePermissionPageAndTheUpdateCheck) {
  setenv("VEXMORA_SELF_TEST", "history", 1);
  AppDelegate delegate;
  recordAll(delegate.services());
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();
  EXPECT_EQ(calls.back(), "runSelfTestIfRequested");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "registerServicesProvider"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "showPermissionWindowAtLaunchIfNeeded"), 0);
  processEventsFor(3300);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "checkForUpdatesAutomatically:yes"), 0);
}

TEST_F(LaunchTest, WithoutAnUpdateServiceTheLaunchAsksNothing) {
  for (const char* name : {"VEXMORA_TEST_UPDATE_URL", "VEXMORA_TEST_UPDATE_DOMAIN", "VEXMORA_TEST_UPDATE_PUBLIC_KEY"})
    unsetenv(name);
  // The test's variables are already gone here, so a service that is still configured comes from
  // elsewhere and the case cannot be tried.
  if (updateServiceConfigured()) GTEST_SKIP() << "this build tree was configured with an update service";
  // With the setting on, only the lack of a service can explain why no check follows.
  platform::UserDefaults::standard().setBool(QStringLiteral("AutoUpdateEnabled"), true);
  AppDelegate::Options options;
  options.lockFolder = home_.path() + QStringLiteral("/lock");
  options.busConnectionName = QStringLiteral("launch-no-service");
  AppDelegate delegate(options);
  recordAll(delegate.services());
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "registerServicesProvider"), 1);  // the launch ran
  processEventsFor(3300);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "checkForUpdatesAutomatically:yes"), 0);
}

// Uses the real tray and hot keys instead of recordAll, so it needs a display server that takes
// the key press sent by xdotool. The screenshot command alone is replaced, which turns the hot key
// into a recorded mode instead of a capture.
TEST_F(LaunchTest, ShellPartsAreLiveAfterLaunch) {
  AppDelegate::Options options;
  options.lockFolder = home_.path() + QStringLiteral("/lock");
  options.busConnectionName = QStringLiteral("hotkey-resident");
  AppDelegate delegate(options);
  delegate.installShellParts();
  std::vector<int> captures;
  delegate.services().commands.triggerScreenshotWithMode = [&](int mode) { captures.push_back(mode); };
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();
  // The default region-capture shortcut: Super+Shift+A.
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+shift+a")});
  ASSERT_TRUE(processEventsUntil([&] { return !captures.empty(); }, 5000));
  EXPECT_EQ(captures.front(), 0);
  EXPECT_EQ(delegate.pendingCaptureOptions().captureMode, 0);

  // A second start without arguments opens the tray menu (no settings window
  // is visible).
  ASSERT_TRUE(delegate.statusItemExists());
  platform::InstanceBus peer(QStringLiteral("hotkey-peer"));
  ASSERT_TRUE(peer.open(nullptr));
  const auto owner = peer.ownerOf(platform::InstanceBus::busNameForNamespace(delegate.singleInstanceNamespace()));
  ASSERT_TRUE(owner.has_value());
  // The message has neither arguments nor a responseName, so the effect is looked for on the
  // screen and not in a reply.
  peer.post(*owner, delegate.singleInstanceNotificationName(), {{"requesterPID", 3}});
  // Accepts any visible top-level menu of this process; it does not check which menu it is.
  const auto trayMenuOpen = [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMenu*>(widget) && widget->isVisible()) return true;
    }
    return false;
  };
  EXPECT_TRUE(processEventsUntil(trayMenuOpen, 5000));
  // An open popup holds the mouse and keyboard input, so it is closed before the shell is taken
  // down.
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

  delegate.applicationWillTerminate();
  delegate.releaseShellParts();
}

// No service is installed and no launch step has run, so these numbers are the delegate's own
// answers: 2 for no arguments, 6 for status, 5 for quit.
TEST_F(LaunchTest, WithoutAutomationRequestsAreRefusedNeverFaked) {
  AppDelegate delegate;
  EXPECT_EQ(delegate.handleExternalArguments({}), 2);
  EXPECT_EQ(delegate.handleExternalArguments({QStringLiteral("status")}), 6);
  // Quitting needs the user's consent, and nothing here can ask for it.
  EXPECT_EQ(delegate.handleExternalArguments({QStringLiteral("quit")}), 5);
}

TEST_F(LaunchTest, FirstLaunchLanguageFollowsThePreferredLanguage) {
  // The stored value is 0 for Chinese and 1 for English. In the fourth case both LANGUAGE entries
  // are passed over, so LANG decides and en_GB gives 1; in the fifth LC_ALL wins over LANG, and
  // German, being neither language, also gives 1.
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lang;
    qint64 stored;
  } cases[] = {
      {"zh_TW:en", nullptr, "en_US.UTF-8", 0},  // a Traditional Chinese tag begins with "zh"
      {nullptr, nullptr, "zh_CN.UTF-8", 0},
      {nullptr, "C", "zh_CN.UTF-8", 0},         // "C" names no language
      {"C:POSIX", nullptr, "en_GB.UTF-8", 1},
      {nullptr, "de_DE.UTF-8", "zh_CN.UTF-8", 1},
      {nullptr, nullptr, nullptr, 1},           // none at all: English
  };
  for (const Case& c : cases) {
    // Called by hand for each case: it clears the previous case's variables and deletes the
    // language that case stored, without which this would no longer be a first launch. The
    // variables must therefore be set after it.
    SetUp();
    if (c.language) setenv("LANGUAGE", c.language, 1);
    if (c.lcAll) setenv("LC_ALL", c.lcAll, 1);
    if (c.lang) setenv("LANG", c.lang, 1);
    setenv("VEXMORA_SELF_TEST", "selection", 1);
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    platform::UserDefaults::resetStandard();  // read back what was written to disk
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QStringLiteral("VexmoraUiLanguage")), c.stored)
        << (c.language ? c.language : "") << " " << (c.lang ? c.lang : "");
    // The language in use must agree with the stored one, not just be written for the next start.
    EXPECT_EQ(uiLanguageIsEnglish(), c.stored == 1);
  }
  // A stored value is kept; anything but 1 shows Chinese.
  SetUp();
  // The environment asks for English, so Chinese texts at the end can only come from the stored 2.
  setenv("LANG", "en_US.UTF-8", 1);
  setenv("VEXMORA_SELF_TEST", "selection", 1);
  platform::UserDefaults::standard().setInteger(QStringLiteral("VexmoraUiLanguage"), 2);
  AppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  EXPECT_EQ(platform::UserDefaults::standard().integerForKey(QStringLiteral("VexmoraUiLanguage")), 2);
  EXPECT_FALSE(uiLanguageIsEnglish());
}

TEST_F(LaunchTest, InAppShortcutCleanupRewritesTheStoredSlots) {
  // Four slots, four outcomes: copy is switched off for its reserved key, save because undo
  // already has its key. Redo stays as it is, since the hot key it matches is off and does not
  // count as a conflict. Delete, stored as switched off, loses both its key and its switch.
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(QStringLiteral("AnnotationCopy_KeyCode"), 9);  // Command-V
  defaults.setInteger(QStringLiteral("AnnotationSave_KeyCode"), 6);  // = undo (Command-Z)
  defaults.setInteger(QStringLiteral("AnnotationRedo_KeyCode"), 16); // = the irregular hot key, switched off
  defaults.setInteger(QStringLiteral("AnnotationRedo_Modifiers"), 0x800);
  defaults.setBool(QStringLiteral("IrregularHotkey_Enabled"), false);
  defaults.setInteger(QStringLiteral("AnnotationDelete_KeyCode"), 12);
  defaults.setBool(QStringLiteral("AnnotationDelete_Enabled"), false);
  setenv("VEXMORA_SELF_TEST", "selection", 1);
  AppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  platform::UserDefaults::resetStandard();
  // Fetched anew because the reset above came after the first reference was taken. The checks thus
  // see what the cleanup wrote to disk.
  auto& stored = platform::UserDefaults::standard();
  EXPECT_FALSE(stored.boolForKey(QStringLiteral("AnnotationCopy_Enabled")));
  EXPECT_FALSE(stored.boolForKey(QStringLiteral("AnnotationSave_Enabled")));
  // Asks whether anything is stored at all, which tells a slot the cleanup left alone from one it
  // wrote a value for.
  EXPECT_FALSE(stored.hasStoredObject(QStringLiteral("AnnotationUndo_Enabled")));
  EXPECT_FALSE(stored.hasStoredObject(QStringLiteral("AnnotationRedo_Enabled")));
  EXPECT_FALSE(stored.hasStoredObject(QStringLiteral("AnnotationDelete_KeyCode")));
  EXPECT_FALSE(stored.hasStoredObject(QStringLiteral("AnnotationDelete_Enabled")));
}

}  // namespace
}  // namespace entry_launch_test
}  // namespace vex::app
