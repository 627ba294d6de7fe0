// Key presses on the X server's clock: which came before a hot key, across
// the clock's wrap and within the hot key's own millisecond (where the
// server's order decides), unknown times never counted as earlier; and the
// moment of the hot key being handled, nested as handlers call each other.
#include "platform/input/key_event_time.h"

#include <gtest/gtest.h>

namespace key_event_time_test {

namespace {

using vex::platform::HandledHotkeyTime;
using vex::platform::KeyMoment;
using vex::platform::keyTypedBefore;

TEST(KeyEventTime, KeysTypedBeforeAMomentAreToldAcrossTheClocksWrapAndWithinItsMillisecond) {
  constexpr uint32_t kEscape = 9, kQ = 24;
  const KeyMoment hotKey{1000, {kEscape}};
  const struct {
    const char* name;
    uint32_t time, keycode;
    KeyMoment moment;
    bool before;
  } cases[] = {
      {"a millisecond earlier", 999, kQ, hotKey, true},
      {"the same millisecond, reported before the hot key", 1000, kEscape, hotKey, true},
      {"the same millisecond, reported after the hot key", 1000, kQ, hotKey, false},
      {"a millisecond later", 1001, kEscape, hotKey, false},
      {"just before the wrap, the moment after it", 0xFFFFFFF0u, kQ, {5, {}}, true},
      {"just after the wrap, the moment before it", 5, kQ, {0xFFFFFFF0u, {}}, false},
      {"an unknown key time", 0, kEscape, hotKey, false},
      {"no moment noted", 1000, kEscape, {0, {kEscape}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keyTypedBefore(c.time, c.keycode, c.moment), c.before);
  }
}

TEST(KeyEventTime, TheHandledHotKeysMomentHoldsForItsScopeOnly) {
  EXPECT_EQ(HandledHotkeyTime::current().time, 0u);
  {
    const HandledHotkeyTime outer({1200, {9}});
    EXPECT_EQ(HandledHotkeyTime::current().time, 1200u);
    {
      const HandledHotkeyTime inner({1300, {}});
      EXPECT_EQ(HandledHotkeyTime::current().time, 1300u);
      EXPECT_TRUE(HandledHotkeyTime::current().earlierInSameMillisecond.empty());
    }
    EXPECT_EQ(HandledHotkeyTime::current().time, 1200u);
    EXPECT_EQ(HandledHotkeyTime::current().earlierInSameMillisecond, std::vector<uint32_t>{9});
  }
  EXPECT_EQ(HandledHotkeyTime::current().time, 0u);
}

}  // namespace

}  // namespace key_event_time_test
