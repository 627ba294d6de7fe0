#pragma once
// What the live modes keep per capture view and per capture window besides
// the view's plain state: the capture timer, the GIF recorder and the panel.
// Main thread only.

#include "capture/live/capture_panel_window.h"
#include "capture/live/gif_encoding_queue.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace vex::capture {

class OverlayView;
class OverlayWindow;

struct LiveModeResources {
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

LiveModeResources& liveResources(const OverlayView& view);
// The view's resources when it has any (never creates them).
LiveModeResources* findLiveResources(const OverlayView& view);
void dropLiveResources(const OverlayView& view);
void stopCaptureTimerOf(OverlayView& view);
// Starts the view's repeating capture timer (the previous one stopped).
void startCaptureTimer(OverlayView& view, int intervalMs, std::function<void(OverlayView&)> tick);

void dismissCapturePanel(OverlayWindow& window);
void runLiveAlert(const QString& title, const QString& text, const QString& button);

}  // namespace vex::capture
