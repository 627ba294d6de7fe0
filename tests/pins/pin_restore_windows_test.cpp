// Restored pins and their windows on the display (a temporary pin-group
// folder, Xvfb): the restore makes none, so that a start reaches its hot keys
// first; they are made soon after, or at once for a pin shown before its
// turn, and a quit before that keeps every pin.
#include "pins/pin_group_persistence_fixture.h"

#include <QWindow>

#include <algorithm>

namespace pin_restore_windows_test {

using namespace vex::pins;
using namespace vex::pins::fixture;
using namespace vex::pins::persistence_fixture;

namespace {

bool windowMade(const PinWindow* pin) { return pin->testAttribute(Qt::WA_WState_Created); }

class RestoredPinWindows : public PinGroupPersistenceTest {
 protected:
  int pinsInTheManifest() { return int(manifest().value(QStringLiteral("pins")).toList().size()); }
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
  ASSERT_NO_FATAL_FAILURE(restart());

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
  ASSERT_NO_FATAL_FAILURE(restart());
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
