// Which way each grabbed Ctrl+V press goes. The keyboard's own press comes
// as a raw event with the same time as the grab's press, just before it; the
// server's auto-repeat gives no raw events, and its key-up and next key-down
// share one time stamp. Only a press the user made is asked about; a repeat
// follows the hold it belongs to.

#include "platform/input/paste_key_presses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paste_key_presses_test {

namespace {

using vex::platform::PasteKeyAction;
using vex::platform::PasteKeyPresses;

enum class Step { RawPress, Press, ReplayedPress, KeptRelease, GrabReleased };

struct Event {
  Step step;
  uint32_t time = 0;
  bool ours = false;  // what the owner answers when asked about this press
};

struct Case {
  std::string name;
  bool rawEventsVisible;
  std::vector<Event> events;
  std::string expected;  // one letter per grabbed press: K kept, R replayed
  int asked;             // how many presses the owner was asked about
};

Event rawDown(uint32_t time) { return {Step::RawPress, time}; }
Event press(uint32_t time, bool ours) { return {Step::Press, time, ours}; }
// A press the user made: the raw press, then the grab's press at that time.
std::vector<Event> made(uint32_t time, bool ours) { return {rawDown(time), press(time, ours)}; }
Event keptUp(uint32_t time) { return {Step::KeptRelease, time}; }

TEST(PasteKeyPresses, OnlyRealPressesAreAskedAndRepeatsFollowTheirHold) {
  const auto join = [](std::initializer_list<std::vector<Event>> parts) {
    std::vector<Event> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::vector<Case> cases = {
      {"kept press: its repeats are kept without a second save", true,
       join({made(100, true), {keptUp(700), press(700, false), keptUp(740), press(740, false)}}), "KKK", 1},
      {"passed press: its repeats pass though the paste is now ours", true,
       join({made(100, false), {press(700, true), press(740, true), press(780, true)}}), "RRRR", 1},
      {"pressed before the key was grabbed: its repeats pass", true,
       {rawDown(100), press(700, true), press(740, true)}, "RR", 0},
      {"passed press let go, pressed again: asked again", true,
       join({made(100, false), {press(700, false)}, made(900, true), {keptUp(950)}}), "RRK", 2},
      {"kept press let go, pressed again: asked again", true,
       join({made(100, true), {keptUp(200)}, made(900, false)}), "KR", 2},
      {"the posted paste of a failed save passes", true,
       {{Step::ReplayedPress, 100}, rawDown(100), press(700, true)}, "RR", 0},
      {"grab let go while a kept press is held: its repeats pass", true,
       join({made(100, true), {{Step::GrabReleased}, press(900, true)}}), "KR", 1},
      {"no raw events: every press outside a kept hold is asked", false,
       {press(100, false), press(700, true), keptUp(740), press(740, false), keptUp(800), press(900, false)}, "RKKR", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PasteKeyPresses presses;
    presses.setRawEventsVisible(c.rawEventsVisible);
    std::string actions;
    int asked = 0;
    for (const Event& e : c.events) {
      const auto takeOver = [&] {
        ++asked;
        return e.ours;
      };
      switch (e.step) {
        case Step::RawPress: presses.physicalPress(e.time); break;
        case Step::Press:
        case Step::ReplayedPress:
          actions += presses.press(e.time, e.step == Step::ReplayedPress, takeOver) == PasteKeyAction::Keep ? 'K' : 'R';
          break;
        case Step::KeptRelease: presses.keptRelease(e.time); break;
        case Step::GrabReleased: presses.grabReleased(); break;
      }
    }
    EXPECT_EQ(actions, c.expected);
    EXPECT_EQ(asked, c.asked);
  }
}

}  // namespace

}  // namespace paste_key_presses_test
