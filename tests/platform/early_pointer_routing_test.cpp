// The early pointer's routing: presses, moves and releases made before a
// capture window shows reach it in the order made, each at the window of its
// place, a drag stays with the window its press was made on, and the hold
// ends only once nothing is kept and no button is down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/early_pointer_routing.h"

namespace early_pointer_routing_test {

using namespace vex::platform;

namespace {

constexpr uint16_t kLeftHeld = 0x100;  // Button1Mask
constexpr uint16_t kShift = 0x1;

// Two screens side by side: 1920 x 1080 at the origin, 1280 x 1024 beside it.
const EarlyPointerWindow kLeft{101, 0, 0, 1920, 1080};
const EarlyPointerWindow kRight{202, 1920, 0, 1280, 1024};

EarlyPointerEvent press(int x, int y, uint16_t state = 0) { return {PointerEventKind::Press, 1, state, x, y, {}}; }
EarlyPointerEvent move(int x, int y, uint16_t state = kLeftHeld) { return {PointerEventKind::Motion, 0, state, x, y, {}}; }
EarlyPointerEvent release(int x, int y, uint16_t state = kLeftHeld) {
  return {PointerEventKind::Release, 1, state, x, y, {}};
}

// One step of a case: an event the hold reports, or a window handed over.
struct Step {
  std::optional<EarlyPointerEvent> event;
  std::optional<EarlyPointerWindow> window;
};
Step ev(EarlyPointerEvent e) { return {e, std::nullopt}; }
Step shown(EarlyPointerWindow w) { return {std::nullopt, w}; }

// What a delivery looks like in a case: the window, how it went, where it was made.
std::string describe(const EarlyPointerDelivery& d) {
  return std::to_string(d.window) + (d.throughServer ? " sent " : " now ") + std::to_string(d.event.rootX) + "," +
         std::to_string(d.event.rootY);
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> delivered;  // in order
  bool mayLetGoAtEnd;
};

}  // namespace

TEST(EarlyPointerRouting, EveryEventReachesTheWindowAtItsPlaceInOrder) {
  const Case cases[] = {
      {"a whole drag before the window shows",
       {ev(press(100, 100)), ev(move(150, 140)), ev(release(300, 200)), shown(kLeft)},
       {"101 sent 100,100", "101 sent 150,140", "101 sent 300,200"},
       true},
      {"a drag begun before the window shows and ended after it",
       {ev(press(100, 100)), ev(move(150, 140)), shown(kLeft), ev(move(200, 160)), ev(release(300, 200))},
       // Kept events went through the server: so does what follows them.
       {"101 sent 100,100", "101 sent 150,140", "101 sent 200,160", "101 sent 300,200"},
       true},
      {"a press still held when the window shows keeps the hold",
       {ev(press(100, 100)), shown(kLeft), ev(move(200, 160))},
       {"101 sent 100,100", "101 sent 200,160"},
       false},
      {"nothing made before the window shows: events are handled at once",
       {shown(kLeft), ev(press(100, 100)), ev(release(120, 110))},
       {"101 now 100,100", "101 now 120,110"},
       true},
      {"moves without a press: the hold may end as soon as the window shows",
       {ev(move(10, 10, 0)), shown(kLeft)},
       {"101 sent 10,10"},
       true},
      {"a press on the second screen waits for that screen's window",
       {ev(press(2000, 100)), ev(release(2100, 200)), shown(kLeft)},
       {},
       false},
      {"then reaches it, after the first screen's window showed",
       {ev(press(2000, 100)), ev(release(2100, 200)), shown(kLeft), shown(kRight)},
       {"202 sent 2000,100", "202 sent 2100,200"},
       true},
      {"a drag stays with the window of its press",
       {shown(kLeft), shown(kRight), ev(press(1900, 500)), ev(move(2100, 500)), ev(release(2200, 500))},
       {"101 now 1900,500", "101 now 2100,500", "101 now 2200,500"},
       true},
      {"a click after a drag goes to the window of its own place",
       {shown(kLeft), shown(kRight), ev(press(1900, 500)), ev(release(2200, 500)), ev(press(2300, 10, kShift)),
        ev(release(2300, 10, kLeftHeld | kShift))},
       {"101 now 1900,500", "101 now 2200,500", "202 now 2300,10", "202 now 2300,10"},
       true},
      {"a window shown again takes its new place",
       {shown(kLeft), shown(EarlyPointerWindow{101, 0, 0, 100, 100}), ev(press(500, 500)), shown(kRight)},
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EarlyPointerRouting routing;
    routing.reset();
    std::vector<std::string> delivered;
    for (const Step& step : c.steps) {
      if (step.event) {
        if (auto d = routing.route(*step.event)) delivered.push_back(describe(*d));
      } else {
        for (const EarlyPointerDelivery& d : routing.handOver(*step.window)) delivered.push_back(describe(d));
      }
    }
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(routing.mayLetGo(), c.mayLetGoAtEnd);
  }
}

TEST(EarlyPointerRouting, ButtonsHeldAfterAnEvent) {
  struct ButtonCase {
    EarlyPointerEvent event;
    uint16_t held;
  };
  const ButtonCase cases[] = {
      {press(0, 0), 0x100},
      {{PointerEventKind::Press, 3, 0x100, 0, 0, {}}, 0x500},  // right pressed with left down
      {release(0, 0), 0},
      {{PointerEventKind::Release, 1, 0x500, 0, 0, {}}, 0x400},
      {move(0, 0, 0x100 | kShift), 0x100},  // modifiers are no buttons
      {{PointerEventKind::Press, 8, 0, 0, 0, {}}, 0},  // a side button has no state bit
  };
  for (const ButtonCase& c : cases) EXPECT_EQ(pointerButtonsAfter(c.event), c.held);
}

}  // namespace early_pointer_routing_test
