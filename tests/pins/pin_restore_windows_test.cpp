// Restored pins and their windows on the display (a temporary pin-group
// folder, Xvfb): the restore makes none, so that a start reaches its hot keys
// first; they are made soon after, or at once for a pin shown before its
// turn, and a quit before that keeps every pin.
#include "pins/pin_group_persistence.h"
#include "pins/pin_window_fixture.h"

#include "platform/data/property_list.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace pin_restore_windows_test {

using namespace vex::pins;
using namespace vex::pins::fixture;

namespace {

QImage gradientImage(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 3 % 256, y * 5 % 256, (x + y) % 256));
  return image;
}

bool windowMade(const PinWindow* pin) { return pin->testAttribute(Qt::WA_WState_Created); }

class RestoredPinWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(home_.isValid());
    qputenv("VEXMORA_PIN_GROUP_DIRECTORY", folder_.path().toUtf8());
    // Where a quit would park what the folder did not take.
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home_.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    // Nor in the session's runtime folder.
    runtime_ = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("VEXMORA_SELF_TEST");
    resetStore();
  }
  void TearDown() override {
    PinStore::shared().pinGroupsShutDown = true;
    closeAllPins();
    PinGroupPersistence::shared().waitForPendingWrites();
    resetStore();
    PinStore::shared().hooks() = {};
    qunsetenv("VEXMORA_PIN_GROUP_DIRECTORY");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    if (!runtime_.isNull()) qputenv("XDG_RUNTIME_DIR", runtime_);
  }
  static void resetStore() {
    PinStore& store = PinStore::shared();
    store.hooks() = {};
    store.pinGroupsShutDown = false;
    store.restoringPinGroups = false;
    store.visiblePinGroupNames.clear();
    store.hiddenPins.clear();
    store.pinGroups = {{QString::fromUtf8(kDefaultPinGroupName), false}};
    store.currentPinGroupName = QString::fromUtf8(kDefaultPinGroupName);
    store.layoutGroupRecords.clear();
    installPinGroupPersistence();
  }
  // Quits as the program does (the pins still open are written), then
  // starts again with the same folder.
  static void quit() {
    PinGroupPersistence::shared().shutdownPinGroups();
    ASSERT_TRUE(closeAllPins());
    resetStore();
  }
  int pinsInTheManifest() {
    PinGroupPersistence::shared().waitForPendingWrites();
    QFile f(folder_.filePath(QStringLiteral("manifest.plist")));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const auto root = vex::platform::readPropertyList(f.readAll());
    return root ? int(root->toMap().value(QStringLiteral("pins")).toList().size()) : -1;
  }

  QTemporaryDir folder_;
  QTemporaryDir home_;
  QByteArray runtime_;
};

TEST_F(RestoredPinWindows, MadeAfterTheRestoreOrWhenShownFirstAndAQuitBeforeThatKeepsEveryPin) {
  for (int i = 0; i < 3; ++i) {
    PinWindow* pin = PinWindow::initWithImage(gradientImage(60 + i, 40), {100.0 + 150 * i, 300, 60.0 + i, 40});
    ASSERT_NE(pin, nullptr);
    // A pin made outside a restore has its window at once.
    EXPECT_TRUE(windowMade(pin));
    if (i == 1) pin->setPinAlpha(0.5);
  }
  PinStore::shared().persistPinGroups();
  ASSERT_NO_FATAL_FAILURE(quit());

  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  auto pins = PinStore::shared().allPins();
  ASSERT_EQ(pins.size(), 3u);
  // The restore itself makes no window: the start goes on to its hot keys first.
  for (const PinWindow* pin : pins) EXPECT_FALSE(windowMade(pin));
  // A pin shown before its turn gets its window at once, with what the restore gave it.
  PinWindow* early = pins[1];
  ASSERT_TRUE(PinStore::shared().hooks().restorePresentationResources(early));
  early->orderFront(false);
  EXPECT_TRUE(early->isVisible());
  ASSERT_NE(early->windowHandle(), nullptr);
  EXPECT_NEAR(early->windowHandle()->opacity(), 0.5, 0.01);
  EXPECT_EQ(early->windowHandle()->geometry(), early->geometry());
  EXPECT_FALSE(windowMade(pins[0]));

  // A quit before the others were made keeps every pin.
  ASSERT_NO_FATAL_FAILURE(quit());
  EXPECT_EQ(pinsInTheManifest(), 3);
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  pins = PinStore::shared().allPins();
  ASSERT_EQ(pins.size(), 3u);
  // Soon after the start every window is made, none shown.
  EXPECT_TRUE(waitFor([&] { return std::all_of(pins.begin(), pins.end(), windowMade); }, 30000));
  for (const PinWindow* pin : pins) EXPECT_FALSE(pin->isVisible());
  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  for (const PinWindow* pin : pins) {
    EXPECT_TRUE(pin->isVisible());
    EXPECT_FALSE(pin->image().isNull());
  }
}

}  // namespace
}  // namespace pin_restore_windows_test
