// The global Esc watch for real under Xvfb: another client presses keys
// through XTest; each Esc press is reported once, other keys never are.
#include "platform/escape_key_watch.h"

#include "support/qt_app_fixture.h"
#include "support/x11_key_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeKeyWatch, EveryEscPressIsSeenAndNothingElse) {
  vex::test::ensureApplication();
  vex::test::X11KeyDriver keys;
  ASSERT_TRUE(keys.connected());
  vex::platform::EscapeKeyWatch watch;
  int seen = 0;
  ASSERT_TRUE(watch.start([&seen] { ++seen; }));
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

}  // namespace
