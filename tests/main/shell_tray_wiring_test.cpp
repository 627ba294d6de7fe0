// The running delegate's tray: created at launch under Xvfb (no tray host),
// its items showing the hot keys actually registered, its commands reaching
// the delegate's services.
#include "main/app_delegate.h"
#include "main/history/app_delegate_history.h"
#include "capture/output/capture_artifact.h"
#include "history/capture_history.h"
#include "platform/data/user_defaults.h"
#include "platform/base/system_log.h"
#include "support/qstring_printer.h"
#include "support/x11_key_driver.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdlib>

namespace vex::app {

namespace shell_tray_wiring_test {
namespace {

// Creates the application on the first call and hands out the same one afterwards. argc and argv
// are static because QApplication keeps referring to them for its whole life.
QApplication& application() {
  static int argc = 1;
  static char name[] = "shell_tray_wiring_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down during exit() races its own globals.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// An open menu is a top-level window of its own, so it is found among the application's windows.
// The first visible one wins, which is why the tests hide their menu when done with it.
QMenu* visibleTrayMenu() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
  }
  return nullptr;
}

// Matches by prefix because an item's text may go on with a tab and its shortcut. The first match
// in menu order is returned, or null if there is none.
QAction* actionStartingWith(QMenu* menu, const QString& prefix) {
  for (QAction* a : menu->actions()) {
    if (a->text().startsWith(prefix)) return a;
  }
  return nullptr;
}

class ShellTrayWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    // These are set before a test builds its delegate, so paths taken from them fall under this
    // test's temporary folder and not the user's own.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      const QString path = home_.path() + QLatin1Char('/') + QLatin1String(name);
      setenv(name, path.toUtf8().constData(), 1);
    }
    unsetenv("VEXMORA_SELF_TEST");
    // The tests compare Chinese menu texts, so the language is fixed here and not inherited from
    // the machine.
    setenv("LANG", "zh_CN.UTF-8", 1);
    // The process outlives each test's folder, so the shared defaults are reset, and only once the
    // variables name the new one.
    platform::UserDefaults::resetStandard();
    platform::setLogSink([](std::string_view) {});
  }
  void TearDown() override { platform::setLogSink({}); }

  // The lock lies in the test's own folder and each test passes a different bus name, which keeps
  // one delegate from meeting what another left behind.
  AppDelegate::Options options(const char* bus) {
    AppDelegate::Options o;
    o.lockFolder = home_.path() + QStringLiteral("/lock");
    o.busConnectionName = QString::fromLatin1(bus);
    return o;
  }

  QTemporaryDir home_;
};

TEST_F(ShellTrayWiringTest, TrayExistsWithoutAHostAndItsCommandsReachTheDelegate) {
  AppDelegate delegate(options("tray-wiring-a"));
  delegate.installShellParts();
  std::vector<int> captures;
  int pins = 0;
  // Set before launch, so a triggered item is counted here and starts no real capture or pin.
  delegate.services().commands.triggerScreenshotWithMode = [&](int mode) { captures.push_back(mode); };
  delegate.services().commands.triggerClipboardPin = [&] { ++pins; };
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();
  EXPECT_TRUE(delegate.statusItemExists());

  delegate.showTrayMenu();
  QMenu* menu = visibleTrayMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("框选截图\tSuper+Shift+A"));

  // A leftover value from an earlier capture: triggering the GIF item must put the sides back to 4
  // as well as set mode 3.
  delegate.pendingCaptureOptions().fixedPolygonSides = 9;
  actionStartingWith(menu, QStringLiteral("GIF 截图"))->trigger();
  // The tab in the prefix picks the item that shows a shortcut, so this line also depends on the
  // pin hot key having been registered.
  actionStartingWith(menu, QStringLiteral("贴图\t"))->trigger();
  ASSERT_EQ(captures, std::vector<int>{3});
  EXPECT_EQ(delegate.pendingCaptureOptions().captureMode, 3);
  EXPECT_EQ(delegate.pendingCaptureOptions().fixedPolygonSides, 4);
  EXPECT_EQ(pins, 1);
  menu->hide();

  delegate.applicationWillTerminate();
  delegate.releaseShellParts();
}

TEST_F(ShellTrayWiringTest, PinShortcutTakenElsewhereLeavesThePinItemBare) {
  // Declared before the delegate, so its grabs are in place when the delegate registers its hot
  // keys and last until the delegate is gone.
  test::X11KeyDriver other;
  // X keycodes are evdev codes plus 8, so this is key 55 with Super (0x40) and Shift (0x01). A
  // grab matches the exact modifier state, so it is repeated with the lock bits: 0x41, 0x43, 0x51
  // and 0x53.
  for (uint16_t lock : {0, 0x02, 0x10, 0x12}) ASSERT_EQ(other.grabKey(47 + 8, 0x40 | 0x01 | lock), 0);

  AppDelegate delegate(options("tray-wiring-b"));
  delegate.installShellParts();
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();

  delegate.showTrayMenu();
  QMenu* menu = visibleTrayMenu();
  ASSERT_NE(menu, nullptr);
  // Losing one shortcut must not cost the other: the capture item still shows its own.
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("框选截图\tSuper+Shift+A"));
  ASSERT_NE(actionStartingWith(menu, QStringLiteral("贴图")), nullptr);
  // The whole text is compared, so a tab or a shortcut left behind would fail.
  EXPECT_EQ(actionStartingWith(menu, QStringLiteral("贴图"))->text(), QStringLiteral("贴图"));
  menu->hide();

  // The failure was shown in the feedback message.
  bool feedbackShown = false;
  // The message window is recognised by its size alone, so a change to that size has to be made
  // here too.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    feedbackShown |= w->isVisible() && w->size() == QSize(240, 48);
  }
  EXPECT_TRUE(feedbackShown);

  delegate.applicationWillTerminate();
  delegate.releaseShellParts();
}


// Runs last in this file: it shuts the process's one history store down.
TEST_F(ShellTrayWiringTest, HistoryItemsFollowTheStoreAndQuitShutsTheStoreDown) {
  AppDelegate delegate(options("tray-wiring-history"));
  delegate.installShellParts();
  installCaptureHistory(delegate);
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();

  // Opens the menu anew on each call and returns whether pasting the latest capture and clearing
  // are enabled, in that order. It uses EXPECT with an explicit return because ASSERT cannot be
  // used in a function that returns a value.
  auto historyItems = [&] {
    delegate.showTrayMenu();
    QMenu* menu = visibleTrayMenu();
    EXPECT_NE(menu, nullptr);
    std::pair<bool, bool> enabled{false, false};
    if (!menu) return enabled;
    QAction* local = actionStartingWith(menu, QStringLiteral("本地历史"));
    EXPECT_NE(local, nullptr);
    if (local && local->menu()) {
      enabled.first = actionStartingWith(local->menu(), QStringLiteral("贴出最近截图"))->isEnabled();
      enabled.second = actionStartingWith(local->menu(), QStringLiteral("清空历史..."))->isEnabled();
    }
    menu->hide();
    return enabled;
  };
  // With nothing stored yet there is nothing to paste or clear.
  EXPECT_EQ(historyItems(), std::make_pair(false, false));

  auto& store = history::VexmoraCaptureHistory::sharedHistory();
  QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  capture::ArtifactMetadata m;
  m.identifier = capture::makeArtifactIdentifier();
  m.createdUnixMilliseconds = capture::currentUnixMilliseconds();
  m.source = capture::kArtifactSourceScreenCapture;
  m.pixelWidth = 8;
  m.pixelHeight = 8;
  m.sourceRect = {0, 0, 8, 8, capture::kSourceRectScreenPoints};
  // True means only that the store took the artifact; the write itself may still be queued.
  ASSERT_TRUE(store.submitArtifact(capture::VexmoraCaptureArtifact::initWithImage(image, m)));

  // Quitting waits for the queued write: the entry is there right afterwards,
  // and the store takes nothing more. The wait is the program's short grace,
  // which a busy machine can outlast (the entry is then parked for the next
  // launch, a case of the history's own tests): here it lasts until the write
  // is done.
  store.setQuitGraceForTesting(60000);
  delegate.applicationWillTerminate();
  EXPECT_TRUE(store.hasAnyEntry());
  // The menu can still be opened after termination because the shell parts are released only at
  // the end of the test.
  EXPECT_EQ(historyItems(), std::make_pair(true, true));
  EXPECT_FALSE(store.submitArtifact(capture::VexmoraCaptureArtifact::initWithImage(image, m)));
  delegate.releaseShellParts();
}

}  // namespace
}  // namespace shell_tray_wiring_test

}  // namespace vex::app
