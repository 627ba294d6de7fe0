#pragma once
// The live modes of a capture window: the capture panel that starts them, the
// timed capture's countdown and freeze, and the GIF recording. One live mode
// runs at a time per capture view, on the view's one capture timer. While one
// runs, the capture window cuts its live region out of its shapes and lets
// the keyboard go (OverlayWindow::setLiveRegion).

#include <QString>

#include <functional>

namespace vex::capture {

class CapturePanelWindow;
struct OverlayCollaborators;
class OverlayView;
class OverlayWindow;

// Puts the capture panel and the live modes into the seams of the captures.
void addLiveCaptureModes(OverlayCollaborators& seams);

CapturePanelWindow* capturePanelWindow(const OverlayWindow& window);
void showCapturePanel(OverlayWindow& window);
void updateCapturePanelTexts(OverlayView& view);
double capturePanelDelaySeconds(const OverlayWindow& window);

// Timed capture.
void startDelayedCapture(OverlayView& view);
void cancelDelayedCapture(OverlayView& view);

// GIF recording.
void startGIFRecording(OverlayView& view);
// Frames recorded so far, frames whose time went to the frame before them
// (the grab failed, or the encoder's memory budget was spent or the frame
// could not be encoded), and frames taken late (a whole interval or more
// after their time; the recording catches up). The log reads them.
struct GifRecordingCounters {
  int grabbed = 0, failedGrabs = 0, late = 0, merged = 0;
};
GifRecordingCounters lastGifRecordingCounters();

// Stops the view's capture timer and ends a running live mode's recorder
// without results (teardown).
void stopLiveModes(OverlayView& view);

}  // namespace vex::capture
