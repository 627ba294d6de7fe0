#include "platform/input/paste_key_presses.h"

namespace vex::platform {

PasteKeyAction PasteKeyPresses::press(uint32_t time, bool replaying, const std::function<bool()>& takeOver) {
  // The replayed Ctrl+V of a failed save goes to the window as it is.
  if (replaying) return PasteKeyAction::Replay;
  if (consumeVKeyUp_ || (keptReleaseTime_ && time == keptReleaseTime_)) {
    // The kept key repeating: swallowed, and no second save.
    consumeVKeyUp_ = true;
    return PasteKeyAction::Keep;
  }
  // A repeat of a hold the window has been getting (no raw press at this
  // time): it keeps getting it, even when the clipboard or the focus would
  // now let the paste be ours.
  if (rawEventsVisible_ && time != physicalPressTime_) return PasteKeyAction::Replay;
  keptReleaseTime_ = 0;
  consumeVKeyUp_ = takeOver && takeOver();
  return consumeVKeyUp_ ? PasteKeyAction::Keep : PasteKeyAction::Replay;
}

void PasteKeyPresses::keptRelease(uint32_t time) {
  if (!consumeVKeyUp_) return;
  consumeVKeyUp_ = false;
  keptReleaseTime_ = time;
}

}  // namespace vex::platform
