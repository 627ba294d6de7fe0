// Scrolling capture as the application wires it: the capture panel's start and
// finish items reach the capture loop, and the loop's Esc hot key goes through
// the shell's global hot keys (its press comes back through the hot-key handler).
#include "main/capture/app_delegate_scroll_capture.h"

#include "app/hotkeys/shortcut_slots.h"
#include "capture/live/scroll_capture.h"
#include "platform/input/global_hotkeys.h"

namespace vex::app {

namespace {

// Esc has the same key position on every keyboard.
constexpr uint32_t kEscapeKeyCode = 53;

class ScrollingCaptureLiveCaptures final : public toolbar::ToolbarLiveCaptures {
 public:
  explicit ScrollingCaptureLiveCaptures(std::shared_ptr<toolbar::ToolbarLiveCaptures> others)
      : others_(others ? std::move(others) : std::make_shared<toolbar::ToolbarLiveCaptures>()) {}
  bool hasCapturePanel(const capture::OverlayWindow& w) const override { return others_->hasCapturePanel(w); }
  double capturePanelDelaySeconds(const capture::OverlayWindow& w) const override {
    return others_->capturePanelDelaySeconds(w);
  }
  void updateCapturePanelTexts(capture::OverlayView& v) override { others_->updateCapturePanelTexts(v); }
  void startGIFRecording(capture::OverlayView& v) override { others_->startGIFRecording(v); }
  void startLongCapture(capture::OverlayView& v) override { capture::startLongCapture(v); }
  void finishLongCapture(capture::OverlayView& v) override { capture::finishLongCapture(v); }
  void startDelayedCapture(capture::OverlayView& v) override { others_->startDelayedCapture(v); }
  void cancelDelayedCapture(capture::OverlayView& v) override { others_->cancelDelayedCapture(v); }

 private:
  std::shared_ptr<toolbar::ToolbarLiveCaptures> others_;
};

}  // namespace

std::shared_ptr<toolbar::ToolbarLiveCaptures> withScrollingCapture(
    std::shared_ptr<toolbar::ToolbarLiveCaptures> others) {
  return std::make_shared<ScrollingCaptureLiveCaptures>(std::move(others));
}

void installScrollingCaptureEscHotkey(platform::GlobalHotkeys* hotkeys) {
  capture::LongCaptureEscHotkey esc;
  if (hotkeys) {
    esc.registerEscape = [hotkeys](uint64_t* ref) {
      return hotkeys->registerHotkey(kEscapeKeyCode, 0, {kLongCaptureEscSignature, kLongCaptureEscId}, ref);
    };
    esc.unregisterEscape = [hotkeys](uint64_t ref) { return hotkeys->unregisterHotkey(ref); };
  }
  capture::setLongCaptureEscHotkey(std::move(esc));
}

void endScrollingCaptureFromHotkey() { capture::finishLongCaptureFromHotKey(); }

}  // namespace vex::app
