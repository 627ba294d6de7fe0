/*
 * Opens a hole in the capture window over a screen rectangle and runs the recorded-region
 * exclusion for as long as the hole exists. setLiveRegion stores the rectangle and a flag, which
 * applyLiveRegionShape reads to hand the hole to the platform backend in window pixels.
 * clearLiveRegion undoes both.
 */
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/backend/display_backend.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/screen/live_region.h"
#include "platform/screen/recorded_region.h"
#include "platform/base/system_log.h"

#include <cmath>

namespace vex::capture {

QRect OverlayWindow::liveRegionWindowPixels(const QRectF& screenRect) const {
  // Screen points are y up from the primary screen's bottom; the window's
  // pixels are y down from its top-left corner.
  const QRectF frame = frameInScreenPoints_;
  const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
  const double left = (screenRect.x() - frame.x()) * scale;
  const double top = (frame.y() + frame.height() - (screenRect.y() + screenRect.height())) * scale;
  const double right = left + screenRect.width() * scale;
  const double bottom = top + screenRect.height() * scale;
  // Floor and ceil round outwards, so a partly covered pixel joins the hole. With a 900 point high
  // frame at the origin and scale 2, x 100.25 and width 300 give 200.5 to 800.5, hence x0 200 and
  // width 601.
  const int x0 = int(std::floor(left)), y0 = int(std::floor(top));
  return QRect(x0, y0, int(std::ceil(right)) - x0, int(std::ceil(bottom)) - y0);
}

void OverlayWindow::applyLiveRegionShape() {
  // Shaping needs the native window, which Qt creates late; until then the region is only stored.
  if (!liveRegionActive_ || !testAttribute(Qt::WA_WState_Created)) return;
  const QRect hole = liveRegionWindowPixels(liveRegion_);
  const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
  const int w = int(std::lround(width() * scale)), h = int(std::lround(height() * scale));
  if (!platform::displayBackend().windowShaping().cutLiveRegionOutOfWindow(windowHandle(), w, h, {hole.x(), hole.y(), hole.width(), hole.height()}))
    platform::logLine("[Vexmora] live region: the capture window could not be shaped");
}

void OverlayWindow::setLiveRegion(const QRectF& screenRect) {
  if (closed_) return;
  liveRegion_ = screenRect;
  // Must be set before the next call, which returns at once while the flag is false.
  liveRegionActive_ = true;
  applyLiveRegionShape();
  // Recorded frames hold only what is below: no guide, HUD, toast or panel of ours.
  platform::RecordedRegionExclusion::instance().start(platform::screenRectToQtGlobal(screenRect).toAlignedRect());
  // A keyboard grab sends every key event to its holder, so the view gives up its own; another
  // widget's grab stays.
  if (view_ && QWidget::keyboardGrabber() == view_) view_->releaseKeyboard();
}

void OverlayWindow::clearLiveRegion() {
  if (!liveRegionActive_) return;
  // Cleared first, so a second call returns early and the exclusion stops once per start.
  liveRegionActive_ = false;
  platform::RecordedRegionExclusion::instance().stop();
  if (testAttribute(Qt::WA_WState_Created)) platform::displayBackend().windowShaping().restoreWindowShapes(windowHandle());
  if (!closed_ && isVisible()) orderFront(true);
}

void OverlayView::showSelectionChromeLayers() {
  if (chromeHostView_) chromeHostView_->show();
}

}  // namespace vex::capture
