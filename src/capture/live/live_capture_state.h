#pragma once
// What the live modes keep for a capture besides the view's plain state: the
// capture timer and the GIF recorder, and the panel. Both are parts of the
// capture (capture_parts.h), freed with it. Main thread only.

#include "capture/live/capture_panel_window.h"
#include "capture/live/gif_encoding_queue.h"
#include "capture/overlay/capture_parts.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace vex::capture {

class OverlayView;
class OverlayWindow;

struct LiveModeResources final : CapturePart {
  static constexpr CapturePartSlot kSlot = CapturePartSlot::LiveModes;
  ~LiveModeResources() override;
  QPointer<QTimer> captureTimer;
  std::unique_ptr<GifEncodingQueue> recorder;
  bool inFrame = false;  // a frame handler refuses re-entry
  // The recording's number in this process: a file finished in the
  // background belongs to the recording of its number only.
  uint64_t gifGeneration = 0;
  // When the GIF recording's first time slot began: frame k is due at
  // gifStart + (k + 1) x interval, whatever the timer's slips.
  std::chrono::steady_clock::time_point gifStart;
};

// The capture panel of a capture window, while it shows.
struct CapturePanelPart final : CapturePart {
  static constexpr CapturePartSlot kSlot = CapturePartSlot::CapturePanel;
  ~CapturePanelPart() override;
  QPointer<CapturePanelWindow> panel;
};

// The resources of the view's capture, made on first use; none once the
// capture is over.
LiveModeResources* liveResources(const OverlayView& view);
// The view's resources when it has any (never creates them).
LiveModeResources* findLiveResources(const OverlayView& view);
void dropLiveResources(const OverlayView& view);
void stopCaptureTimerOf(OverlayView& view);
// Starts the view's repeating capture timer (the previous one stopped).
void startCaptureTimer(OverlayView& view, int intervalMs, std::function<void(OverlayView&)> tick);

void dismissCapturePanel(OverlayWindow& window);
void runLiveAlert(const QString& title, const QString& text, const QString& button);

}  // namespace vex::capture
