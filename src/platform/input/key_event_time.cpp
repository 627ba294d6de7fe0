#include "platform/input/key_event_time.h"

#include <algorithm>
#include <utility>

namespace vex::platform {

namespace {
// Hot keys are handled on the main thread only.
KeyMoment& handledMoment() {
  static KeyMoment moment;
  return moment;
}
}  // namespace

bool keyTypedBefore(uint32_t keyTime, uint32_t keycode, const KeyMoment& moment) {
  if (keyTime == 0 || moment.time == 0) return false;
  if (keyTime == moment.time) {
    const auto& earlier = moment.earlierInSameMillisecond;
    return std::find(earlier.begin(), earlier.end(), keycode) != earlier.end();
  }
  // Within half the clock's range of each other, the difference tells the
  // order across the wrap.
  return static_cast<int32_t>(keyTime - moment.time) < 0;
}

HandledHotkeyTime::HandledHotkeyTime(KeyMoment moment) : previous_(std::exchange(handledMoment(), std::move(moment))) {}

HandledHotkeyTime::~HandledHotkeyTime() { handledMoment() = std::move(previous_); }

KeyMoment HandledHotkeyTime::current() { return handledMoment(); }

}  // namespace vex::platform
