#pragma once
// X server times of key events: milliseconds that wrap every 49.7 days; 0
// stands for "no time" (an event made up inside the program). Keys reach us
// on more than one connection (the hot keys have their own), so the order in
// which they are handled is not the order in which they were typed: only
// their server times tell that, and within one millisecond the order in which
// the server reported them.

#include <cstdint>
#include <vector>

namespace vex::platform {

// A key press on the server's clock: its time, and the keys (X keycodes)
// pressed before it within the same millisecond.
struct KeyMoment {
  uint32_t time = 0;  // 0: none
  std::vector<uint32_t> earlierInSameMillisecond;
};

// Whether the press of `keycode` at keyTime came before `moment`. Unknown
// times (0) are never "before": such a key is taken as typed now.
bool keyTypedBefore(uint32_t keyTime, uint32_t keycode, const KeyMoment& moment);

// The moment of the hot key whose handler is running, for what the handler
// opens: no time outside every handler. Scopes nest.
class HandledHotkeyTime {
 public:
  explicit HandledHotkeyTime(KeyMoment moment);
  ~HandledHotkeyTime();
  HandledHotkeyTime(const HandledHotkeyTime&) = delete;
  HandledHotkeyTime& operator=(const HandledHotkeyTime&) = delete;

  static KeyMoment current();

 private:
  KeyMoment previous_;
};

}  // namespace vex::platform
