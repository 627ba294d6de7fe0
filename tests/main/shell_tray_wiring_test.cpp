// The running delegate's tray: created at launch under Xvfb (no tray host),
// its items showing the hot keys actually registered, its commands reaching
// the delegate's services.
#include "main/app_delegate.h"
#include "platform/user_defaults.h"
#include "platform/system_log.h"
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
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "shell_tray_wiring_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down during exit() races its own globals.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

QMenu* visibleTrayMenu() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
  }
  return nullptr;
}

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
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      const QString path = home_.path() + QLatin1Char('/') + QLatin1String(name);
      setenv(name, path.toUtf8().constData(), 1);
    }
    unsetenv("VEXMORA_SELF_TEST");
    setenv("LANG", "zh_CN.UTF-8", 1);
    platform::UserDefaults::resetStandard();
    platform::setLogSink([](std::string_view) {});
  }
  void TearDown() override { platform::setLogSink({}); }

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
  delegate.services().commands.triggerScreenshotWithMode = [&](int mode) { captures.push_back(mode); };
  delegate.services().commands.triggerClipboardPin = [&] { ++pins; };
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();
  EXPECT_TRUE(delegate.statusItemExists());

  delegate.showTrayMenu();
  QMenu* menu = visibleTrayMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("框选截图\tSuper+Shift+A"));

  delegate.pendingCaptureOptions().fixedPolygonSides = 9;
  actionStartingWith(menu, QStringLiteral("GIF 截图"))->trigger();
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
  test::X11KeyDriver other;
  for (uint16_t lock : {0, 0x02, 0x10, 0x12}) ASSERT_EQ(other.grabKey(47 + 8, 0x40 | 0x01 | lock), 0);

  AppDelegate delegate(options("tray-wiring-b"));
  delegate.installShellParts();
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();

  delegate.showTrayMenu();
  QMenu* menu = visibleTrayMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("框选截图\tSuper+Shift+A"));
  ASSERT_NE(actionStartingWith(menu, QStringLiteral("贴图")), nullptr);
  EXPECT_EQ(actionStartingWith(menu, QStringLiteral("贴图"))->text(), QStringLiteral("贴图"));
  menu->hide();

  // The failure was shown in the feedback message.
  bool feedbackShown = false;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    feedbackShown |= w->isVisible() && w->size() == QSize(240, 48);
  }
  EXPECT_TRUE(feedbackShown);

  delegate.applicationWillTerminate();
  delegate.releaseShellParts();
}

}  // namespace
}  // namespace vex::app
