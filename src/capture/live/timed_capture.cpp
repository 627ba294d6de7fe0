// The timed capture: a countdown on the panel's start item, then one grab of
// the screen below the capture window, which becomes the frozen picture of an
// ordinary rectangle capture.
#include "capture/grab/screen_capture.h"
#include "capture/live/live_capture_modes.h"
#include "capture/live/live_capture_rules.h"
#include "capture/live/live_capture_state.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace vex::capture {

namespace {

constexpr int kTickMs = 100;
constexpr int kSettleMs = 100;

void setCountdown(OverlayWindow& window, const std::string& text) {
  if (CapturePanelWindow* panel = capturePanelWindow(window)) panel->setStartCountdownText(QString::fromStdString(text));
}

void finishDelayedCapture(OverlayView& view);

void advanceDelayedCapture(OverlayView& view) {
  auto& live = view.state().live;
  OverlayWindow* window = view.parentWindow();
  if (!live.delayCaptureActive || !window) return;
  const int64_t total = countdownTicks(live.delaySeconds);
  const int64_t n = ++live.delayElapsedTenths;
  setCountdown(*window, countdownText(total, n));
  if (n >= total) finishDelayedCapture(view);
}

void finishDelayedCapture(OverlayView& view) {
  auto& live = view.state().live;
  OverlayWindow* window = view.parentWindow();
  if (!live.delayCaptureActive || !window) return;
  stopCaptureTimerOf(view);
  dismissCapturePanel(*window);
  const OverlayCollaborators seams = captureSeams(view);
  seams.colorPicker->hideColorPickerHud(view);
  if (ModeIndicatorWindow* indicator = window->existingModeIndicator()) indicator->hideImmediately();
  view.hideSelectionChromeLayers();

  // Let the server show the window without its chrome before the grab.
  QPointer<OverlayView> guard(&view);
  QPointer<OverlayWindow> windowGuard(window);
  {
    QEventLoop settle;
    QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
    settle.exec();
  }
  // Esc or a teardown during the loop ends the timed capture.
  if (!guard || !windowGuard || windowGuard->captureClosed() || guard->teardownDone() ||
      !guard->state().live.delayCaptureActive)
    return;

  // The full shape first: the grab hides the window and puts back the shape
  // it found, so it must find the final one.
  window->clearLiveRegion();
  const QImage image = captureRegionBelowWindow(window->windowHandle(), window->frameInScreenPoints());
  if (!guard || !windowGuard || windowGuard->captureClosed() || !guard->state().live.delayCaptureActive) return;
  live.delayCaptureActive = false;
  live.delayElapsedTenths = 0;
  view.showSelectionChromeLayers();
  if (!image.isNull()) {
    window->setDesktopSnapshot(image);
    window->transitionDelayedCaptureToFrozenRectMode();
    view.refreshSelectionOverlay();
    window->orderFront(true);
    seams.toolbar->showToolbar(view);
    return;
  }
  view.refreshSelectionOverlay();
  showCapturePanel(*window);
  QApplication::beep();
}

}  // namespace

void startDelayedCapture(OverlayView& view) {
  auto& live = view.state().live;
  OverlayWindow* window = view.parentWindow();
  if (!window || live.delayCaptureActive || live.longCaptureActive || live.gifCaptureActive) return;
  if (window->state().shape.currentMode != kModeDelay) return;
  CapturePanelWindow* panel = capturePanelWindow(*window);
  if (!panel) return;
  live.delaySeconds = panel->delaySeconds();
  live.delayElapsedTenths = 0;
  live.delayCaptureActive = true;
  panel->setStartCountdownText(QString::fromStdString(formatOneDecimal(live.delaySeconds)));
  // The desktop stays live and usable in the region during the countdown.
  window->setLiveRegion(view.selectedRectInScreenCoordinates());
  view.refreshSelectionOverlay();
  if (countdownTicks(live.delaySeconds) == 0) {
    finishDelayedCapture(view);
    return;
  }
  startCaptureTimer(view, kTickMs, [](OverlayView& v) { advanceDelayedCapture(v); });
}

void cancelDelayedCapture(OverlayView& view) {
  auto& live = view.state().live;
  OverlayWindow* window = view.parentWindow();
  if (!live.delayCaptureActive || !window) return;
  stopCaptureTimerOf(view);
  live.delayCaptureActive = false;
  live.delayElapsedTenths = 0;
  setCountdown(*window, std::string());
  window->clearLiveRegion();
  view.refreshSelectionOverlay();
}

}  // namespace vex::capture
