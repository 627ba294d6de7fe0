// The live captures as the toolbar dispatch reaches them: the capture panel's
// start items and settings go to the timed capture and the GIF recording.
#include "main/capture/app_delegate_capture.h"

#include "capture/live/capture_panel_window.h"
#include "capture/live/live_capture_modes.h"
#include "toolbar/capture_toolbar_seams.h"

namespace vex::app {

namespace {

class LiveCaptureActions final : public toolbar::ToolbarLiveCaptures {
 public:
  bool hasCapturePanel(const capture::OverlayWindow& window) const override {
    return capture::capturePanelWindow(window) != nullptr;
  }
  double capturePanelDelaySeconds(const capture::OverlayWindow& window) const override {
    return capture::capturePanelDelaySeconds(window);
  }
  void updateCapturePanelTexts(capture::OverlayView& view) override { capture::updateCapturePanelTexts(view); }
  void startGIFRecording(capture::OverlayView& view) override { capture::startGIFRecording(view); }
  void startDelayedCapture(capture::OverlayView& view) override { capture::startDelayedCapture(view); }
  void cancelDelayedCapture(capture::OverlayView& view) override { capture::cancelDelayedCapture(view); }
};

}  // namespace

std::shared_ptr<toolbar::ToolbarLiveCaptures> makeLiveCaptureActions(capture::OverlayCollaborators& seams) {
  capture::addLiveCaptureModes(seams);
  return std::make_shared<LiveCaptureActions>();
}

}  // namespace vex::app
