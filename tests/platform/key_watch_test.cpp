// The global key watch for real under Xvfb: another client presses keys
// through XTest. The Esc watch reports each Esc press once and other keys
// never; the P watch reports a plain P, not a P with Shift nor other keys,
// and leaves the key to a focused window of ours that takes keys.
#include "platform/input/key_watch.h"
#include "platform/windows/pin_window.h"

#include "support/qt_app_fixture.h"
#include "support/x11_key_driver.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using vex::platform::isEscapePress;
using vex::platform::isPlainPPressOutsideOurKeyWindows;
using vex::platform::setWindowPassesPointer;
using vex::platform::KeyWatch;
using vex::platform::WatchedKeyPress;

TEST(KeyWatch, EveryEscPressIsSeenAndNothingElse) {
  vex::test::ensureApplication();
  vex::test::X11KeyDriver keys;
  ASSERT_TRUE(keys.connected());
  KeyWatch watch;
  int seen = 0;
  ASSERT_TRUE(watch.start(isEscapePress, [&seen] { ++seen; }));
  EXPECT_TRUE(watch.running());
  const uint8_t escape = keys.keycodeForKeysym(0xff1b), q = keys.keycodeForKeysym('q'),
                shift = keys.keycodeForKeysym(0xffe1);
  keys.tap({escape});
  ASSERT_TRUE(vex::test::waitUntil([&] { return seen == 1; }, 15000));
  // Other keys in between, then Esc again (with Shift it is still Esc).
  keys.tap({q});
  keys.tap({shift, escape});
  ASSERT_TRUE(vex::test::waitUntil([&] { return seen >= 2; }, 15000));
  keys.tap({q});
  keys.tap({escape});
  ASSERT_TRUE(vex::test::waitUntil([&] { return seen >= 3; }, 15000));
  EXPECT_EQ(seen, 3);
  watch.stop();
  EXPECT_FALSE(watch.running());
}

TEST(KeyWatch, APlainPIsSeenWithoutTakingTheKey) {
  vex::test::ensureApplication();
  vex::test::X11KeyDriver keys;
  ASSERT_TRUE(keys.connected());
  KeyWatch watch;
  int seen = 0;
  ASSERT_TRUE(watch.start(isPlainPPressOutsideOurKeyWindows, [&seen] { ++seen; }));
  EXPECT_TRUE(watch.running());
  const uint8_t p = keys.keycodeForKeysym('p'), q = keys.keycodeForKeysym('q'), shift = keys.keycodeForKeysym(0xffe1);
  keys.tap({p});
  EXPECT_TRUE(vex::test::waitUntil([&] { return seen == 1; }, 10000));
  const struct {
    std::vector<uint8_t> keys;
  } ignored[] = {{{shift, p}}, {{q}}};
  for (const auto& c : ignored) keys.tap(c.keys);
  keys.tap({p});  // a plain P again after the others: seen
  EXPECT_TRUE(vex::test::waitUntil([&] { return seen == 2; }, 10000));
  vex::test::spinEventLoop(300);
  EXPECT_EQ(seen, 2);
  watch.stop();
  EXPECT_FALSE(watch.running());
  keys.tap({p});
  vex::test::spinEventLoop(300);
  EXPECT_EQ(seen, 2);
}

// Which presses each watch counts, with no window of ours focused, with one
// that takes keys and with a click-through one (the pointer passes, the
// keyboard stays: the window handles its own P).
TEST(KeyWatch, PressTestsTellTheirKeysAndLeaveKeysToOurFocusedWindow) {
  vex::test::ensureApplication();
  constexpr uint16_t kP = 35, kQ = 12, kEscape = 53;
  QWidget window;
  window.setGeometry(40, 40, 120, 80);
  enum Focus { None, TakesKeys, PassesPointer };
  const struct {
    const char* name;
    Focus focus;
    WatchedKeyPress press;
    bool escape, plainP;
  } cases[] = {
      {"P", None, {kP, false}, false, true},
      {"P with a modifier", None, {kP, true}, false, false},
      {"Q", None, {kQ, false}, false, false},
      {"Esc", None, {kEscape, false}, true, false},
      {"Esc with a modifier", None, {kEscape, true}, true, false},
      {"P to our window", TakesKeys, {kP, false}, false, false},
      {"Esc to our window", TakesKeys, {kEscape, false}, true, false},
      {"P to our click-through window", PassesPointer, {kP, false}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.focus == None) {
      window.hide();
      ASSERT_TRUE(vex::test::waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }, 15000));
    } else {
      window.show();
      ASSERT_TRUE(setWindowPassesPointer(window.windowHandle(), c.focus == PassesPointer));
      window.activateWindow();
      ASSERT_TRUE(vex::test::waitUntil(
          [&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 15000));
    }
    EXPECT_EQ(isEscapePress(c.press), c.escape);
    EXPECT_EQ(isPlainPPressOutsideOurKeyWindows(c.press), c.plainP);
  }
}

}  // namespace
