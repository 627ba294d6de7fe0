/*
 * Keeps the recorded rectangle free of this process's transient windows by changing their bounding
 * shapes. Starting installs an application-wide event filter and sweeps the windows already
 * visible; the filter then cuts those that are shown, moved or resized and requests a later sweep.
 * Windows handled this way are remembered, and stopping walks that list to rebuild their shapes
 * from their Qt masks.
 */
#include "platform/screen/recorded_region.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <cmath>

#include "platform/backend/display_backend.h"
#include "platform/screen/live_region.h"
#include "platform/windows/window_role.h"
#include "platform/windows/window_stacking.h"

namespace vex::platform {

namespace {

double scaleOf(const QWidget* w) {
  const double dpr = w->devicePixelRatioF();
  return dpr > 0 ? dpr : 1.0;
}

// Edges round outward, so a fractional scale leaves no sliver at the border: at 1.25, x 3 and
// width 5 run from floor(3.75) = 3 to ceil(10) = 10, a width of 7.
WindowPixelRect toWindowPixels(const QRect& local, double scale) {
  const int x0 = int(std::floor(local.left() * scale)), y0 = int(std::floor(local.top() * scale));
  const int x1 = int(std::ceil((local.left() + local.width()) * scale));
  const int y1 = int(std::ceil((local.top() + local.height()) * scale));
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

RecordedRegionExclusion& RecordedRegionExclusion::instance() {
  static auto* exclusion = new RecordedRegionExclusion();
  return *exclusion;
}

bool RecordedRegionExclusion::concerns(const QWidget* w) {
  if (!w || !w->isWindow() || !w->testAttribute(Qt::WA_WState_Created) || isSystemTrayIconWindow(w)) return false;
  // Pins, the dock and dialogs are managed windows the user placed; the
  // transient chrome of a capture is override-redirect.
  return isUnmanagedWindow(w) || w->windowType() == Qt::Popup ||
         w->windowType() == Qt::ToolTip;
}

void RecordedRegionExclusion::start(const QRect& qtGlobalRect) {
  // Cuts only subtract, so the shapes cut for an earlier rectangle are restored before a new one
  // is taken.
  if (active_) stop();
  region_ = qtGlobalRect;
  active_ = !region_.isEmpty();
  if (!active_ || !qApp) return;
  qApp->installEventFilter(this);
  enforce();
}

void RecordedRegionExclusion::stop() {
  if (!active_) return;
  // Cleared first, so a sweep requested earlier that arrives after this returns without cutting
  // anything.
  active_ = false;
  if (qApp) qApp->removeEventFilter(this);
  for (const QPointer<QWidget>& w : cut_)
    if (w) restore(w);
  cut_.clear();
}

void RecordedRegionExclusion::enforce() {
  if (!active_) return;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && concerns(w)) cut(w);
}

void RecordedRegionExclusion::cut(QWidget* w) {
  // The region is moved into the window's coordinates, then clipped to it: with the window at
  // (100, 50), a region at (120, 60) starts at (20, 10).
  const QRect local = region_.translated(-w->geometry().topLeft()).intersected(QRect(QPoint(0, 0), w->size()));
  // Each window is listed once, however many events it gets, and also when it lies clear of the
  // region; restoring it then just sets its own shape again.
  if (std::find(cut_.begin(), cut_.end(), w) == cut_.end()) cut_.emplace_back(w);
  if (local.isEmpty()) return;
  displayBackend().windowShaping().subtractFromWindowBounding(w->windowHandle(), toWindowPixels(local, scaleOf(w)));
}

void RecordedRegionExclusion::restore(QWidget* w) {
  if (!w->testAttribute(Qt::WA_WState_Created)) return;
  std::vector<WindowPixelRect> rects;
  const double scale = scaleOf(w);
  // A widget without a mask has an empty region, which leaves the list empty and so asks for the
  // plain window shape.
  for (const QRect& r : w->mask()) rects.push_back(toWindowPixels(r, scale));
  displayBackend().windowShaping().setWindowBounding(w->windowHandle(), rects);
}

bool RecordedRegionExclusion::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) return false;
  if (!active_ || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (!concerns(w)) return false;
  // The show event comes before the window is mapped: cut now, so it never
  // shows in the region; once more after its owner has handled the event (a
  // new size may come with a new outline).
  cut(w);
  enforceLater_.request();
  return false;
}

}  // namespace vex::platform
