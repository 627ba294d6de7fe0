// The wheel of a scrolling capture on a real X server: notches posted through
// XTest scroll the window under the point, and the forward-only guard lets a
// user's forward notch through inside its region (and reports it), swallows
// backward ones there, leaves notches outside alone and never stops our own.
// The window is a document view of the test that scrolls 10 rows a notch.
#include "platform/x11/input/synthetic_wheel_x11.h"

#include "e2e/scrolling_document_window.h"
#include "e2e/x11_test_client.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <utility>

namespace vex::platform {
namespace synthetic_wheel_test {
namespace {

constexpr int kRowsPerNotch = 10;

class SyntheticWheelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "synthetic-wheel-test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    ASSERT_TRUE(user_.connected());
    ASSERT_TRUE(test::waitFor([&] { return document_.shown(); }, 15000));
  }
  // A notch of the user (another client's XTest button) at a point.
  void userNotch(QPoint at, int button) {
    user_.movePointer(at.x(), at.y());
    user_.pressButton(button);
    user_.releaseButton(button);
    user_.sync();
  }
  bool offsetBecomes(int rows) {
    return test::waitFor([&] { return document_.offset() == rows; }, 15000);
  }

  test::ScrollingDocumentWindow document_{QRect(100, 100, 300, 400), 2000, kRowsPerNotch};
  test::X11TestClient user_;
};

TEST_F(SyntheticWheelTest, PostedNotchesScrollTheWindowUnderThePoint) {
  auto wheel = createX11SyntheticWheel();
  ASSERT_TRUE(wheel->postNotches(250, 300, WheelDirection::Down, 3));
  EXPECT_TRUE(offsetBecomes(3 * kRowsPerNotch)) << document_.offset();
  ASSERT_TRUE(wheel->postNotches(250, 300, WheelDirection::Up, 1));
  EXPECT_TRUE(offsetBecomes(2 * kRowsPerNotch)) << document_.offset();
  EXPECT_FALSE(wheel->postNotches(250, 300, WheelDirection::Down, 0));
}

TEST_F(SyntheticWheelTest, GuardLetsOnlyForwardNotchesThroughInsideItsRegion) {
  std::atomic<int> reported{0};
  // The region is the window's upper half; its lower half is outside.
  auto guard = startX11ForwardWheelGuard({100, 100, 300, 200, false}, [&] { reported.fetch_add(1); });
  ASSERT_TRUE(guard->active());
  const QPoint inside(250, 150), outside(250, 400);
  int rows = 0;

  userNotch(inside, 5);  // forward: reaches the window and is reported
  rows += kRowsPerNotch;
  ASSERT_TRUE(offsetBecomes(rows)) << document_.offset();
  EXPECT_TRUE(test::waitFor([&] { return reported.load() == 1; }, 15000));

  // Backward inside is swallowed: the forward notch after it is the only change.
  userNotch(inside, 4);
  userNotch(inside, 5);
  rows += kRowsPerNotch;
  ASSERT_TRUE(offsetBecomes(rows)) << document_.offset();

  // Outside the region both directions pass, unreported. Each notch is awaited
  // before the next of the same button: while the guard holds a press frozen,
  // the X server queues the pointer's release for the master device but lets
  // the next press reach the XTest device at once; the master then keeps the
  // button down (a slave still holds it) and drops that next press. Two quick
  // notches of one button can so arrive as one under load, guard or test alike.
  for (const auto& [button, step] : {std::pair{4, -1}, std::pair{5, 1}, std::pair{5, 1}}) {
    userNotch(outside, button);
    rows += step * kRowsPerNotch;
    ASSERT_TRUE(offsetBecomes(rows)) << "button " << button << ": " << document_.offset();
  }

  // Our own notches pass even backwards inside, unreported.
  auto wheel = createX11SyntheticWheel();
  ASSERT_TRUE(wheel->postNotches(inside.x(), inside.y(), WheelDirection::Up, 2));
  rows -= 2 * kRowsPerNotch;
  ASSERT_TRUE(offsetBecomes(rows)) << document_.offset();
  EXPECT_EQ(reported.load(), 2);

  // Without the guard, backward notches inside reach the window again.
  guard.reset();
  userNotch(inside, 4);
  rows -= kRowsPerNotch;
  EXPECT_TRUE(offsetBecomes(rows)) << document_.offset();
}

TEST_F(SyntheticWheelTest, ActivatingAWindowGivesItTheKeyboard) {
  // Without a window manager the focus is set on the window itself.
  auto wheel = createX11SyntheticWheel();
  ASSERT_TRUE(wheel->activateWindow(WindowHandle(document_.windowId())));
  EXPECT_TRUE(test::waitFor([&] { return user_.inputFocus() == document_.windowId(); }, 15000)) << user_.inputFocus();
  EXPECT_FALSE(wheel->activateWindow(WindowHandle()));
}

}  // namespace
}  // namespace synthetic_wheel_test
}  // namespace vex::platform
