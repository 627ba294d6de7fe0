// Scrolling capture as the application wires it: the capture panel's start and
// finish items reach the capture loop, and the loop's Esc, copy and save hot
// keys go through the shell's global hot keys (their presses come back through
// the hot-key handler).
#include "main/capture/app_delegate_scroll_capture.h"

#include "app/shell_services.h"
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
  // The finish item ends it as a person does: the rows the screen shows are kept.
  void finishLongCapture(capture::OverlayView& v) override {
    capture::finishLongCaptureWith(v, annotation::ToolbarActionId::None);
  }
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

void installScrollingCaptureHotkeys(platform::GlobalHotkeys* hotkeys) {
  capture::LongCaptureHotkeys keys;
  if (hotkeys) {
    keys.registerKey = [hotkeys](capture::LongCaptureKey key, uint64_t* ref) -> int32_t {
      *ref = 0;
      uint32_t keyCode = kEscapeKeyCode, modifiers = 0;
      if (key != capture::LongCaptureKey::Finish) {
        // The copy and save keys as the user set them in the capture.
        const int slot = int(key == capture::LongCaptureKey::Copy ? InAppShortcutSlot::AnnotationCopy
                                                                  : InAppShortcutSlot::AnnotationSave);
        const ShortcutSettingsStore& store = standardShortcutStore();
        if (!inAppShortcutEnabled(store, slot)) return platform::kHotkeyStatusParamError;
        keyCode = inAppShortcutKeyCode(store, slot);
        modifiers = inAppShortcutModifiers(store, slot);
      }
      return hotkeys->registerHotkey(keyCode, modifiers, {kLongCaptureEscSignature, uint32_t(key)}, ref);
    };
    keys.unregisterKey = [hotkeys](uint64_t ref) { return hotkeys->unregisterHotkey(ref); };
  }
  capture::setLongCaptureHotkeys(std::move(keys));
}

void endScrollingCaptureFromHotkey(uint32_t hotkeyId) { capture::finishLongCaptureFromHotKey(hotkeyId); }

}  // namespace vex::app
