#pragma once
// What the Ctrl+V grab does with each press of the V key it sees: a press is
// either kept (the paste is ours) or replayed to the focused window. Only a
// press the user really made is asked about: the key's auto-repeats follow
// the hold they belong to, kept when its first press was kept, and passed to
// the window otherwise (also when the first press went to the window before
// the key was grabbed). Plain logic, apart from the X connection that feeds it.

#include <cstdint>
#include <functional>

namespace vex::platform {

enum class PasteKeyAction { Replay, Keep };

class PasteKeyPresses {
 public:
  // A press of V with Ctrl seen through the grab. `takeOver` is asked only
  // for a press the user made (never for a repeat) and says whether the
  // paste is ours.
  PasteKeyAction press(uint32_t time, bool replaying, const std::function<bool()>& takeOver);
  // The key-up of a kept press (the grab holds the keyboard until it comes).
  // An auto-repeat's key-up and its next key-down share their time.
  void keptRelease(uint32_t time);
  // The device's own press of V (a raw event, which the server's auto-repeat
  // never gives). It carries the time of the press the grab then sees.
  void physicalPress(uint32_t time) { physicalPressTime_ = time; }
  // The grab was let go: a kept press can no longer see its key-up.
  void grabReleased() { consumeVKeyUp_ = false; }
  // Whether raw presses can be seen at all: without them every press that is
  // not part of a kept hold is asked about.
  void setRawEventsVisible(bool visible) { rawEventsVisible_ = visible; }

 private:
  bool consumeVKeyUp_ = false;       // a kept press is held
  uint32_t keptReleaseTime_ = 0;     // the last key-up of a kept press
  uint32_t physicalPressTime_ = 0;   // the last raw press of V
  bool rawEventsVisible_ = false;
};

}  // namespace vex::platform
