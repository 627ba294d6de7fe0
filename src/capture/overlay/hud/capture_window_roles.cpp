/*
 * Tracks the windows a capture shows and has the hints placed again when one of them shows, hides,
 * moves or resizes. The event filter on a registered window feeds changed(), which notes the
 * lowest rank touched and queues a single timer; that timer runs the callbacks of the hints above
 * the rank. A callback can ask takenBefore() or covers() which frames to avoid, so hints settle
 * from the lowest rank up.
 */
#include "capture/overlay/hud/capture_window_roles.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace vex::capture {

std::optional<QRectF> firstFreePlace(const std::vector<QRectF>& places, const QRectF& monitor,
                                     const std::vector<QRectF>& taken) {
  for (const QRectF& place : places) {
    // An empty monitor means no bounds are known, so the edge test is skipped.
    if (!monitor.isEmpty() && !monitor.contains(place)) continue;
    const bool meets = std::any_of(taken.begin(), taken.end(),
                                   [&](const QRectF& other) { return !other.isEmpty() && other.intersects(place); });
    if (!meets) return place;
  }
  return std::nullopt;
}

CaptureWindows& CaptureWindows::instance() {
  // Never deleted, so windows destroyed late at exit still find it alive.
  static CaptureWindows* windows = new CaptureWindows();
  return *windows;
}

void CaptureWindows::addControl(QWidget* window) {
  if (!window) return;
  // A QPointer turns null when its widget is destroyed; such entries are dropped here.
  controls_.erase(std::remove(controls_.begin(), controls_.end(), nullptr), controls_.end());
  if (std::find(controls_.begin(), controls_.end(), window) != controls_.end()) return;
  controls_.emplace_back(window);
  window->installEventFilter(this);
}

void CaptureWindows::addHint(QWidget* window, HintRank rank, std::function<void()> place) {
  if (!window) return;
  hints_.erase(std::remove_if(hints_.begin(), hints_.end(), [](const Hint& h) { return !h.window; }), hints_.end());
  hints_.push_back({window, int(rank), std::move(place)});
  window->installEventFilter(this);
}

namespace {

bool shown(const QWidget* window) { return window && window->isVisible(); }

}  // namespace

std::vector<QRectF> CaptureWindows::shownControls(const QWidget* except) const {
  std::vector<QRectF> frames;
  for (const QPointer<QWidget>& control : controls_)
    if (shown(control) && control != except) frames.emplace_back(control->frameGeometry());
  return frames;
}

std::vector<QRectF> CaptureWindows::takenBefore(const QWidget* hint) const {
  std::vector<QRectF> frames = shownControls();
  // Above the ranks in use: for a window not registered as a hint, all shown hints count as taken.
  int rank = 1 << 20;
  for (const Hint& h : hints_)
    if (h.window == hint) rank = h.rank;
  for (const Hint& h : hints_)
    if (h.rank < rank && h.window != hint && shown(h.window)) frames.emplace_back(h.window->frameGeometry());
  return frames;
}

bool CaptureWindows::covers(const QWidget* hint, const QRectF& frame, std::optional<QPointF> describedItem) const {
  const std::vector<QRectF> taken = takenBefore(hint);
  return std::any_of(taken.begin(), taken.end(), [&](const QRectF& other) {
    return !(describedItem && other.contains(*describedItem)) && other.intersects(frame);
  });
}

bool CaptureWindows::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize: changed(watched); break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void CaptureWindows::changed(QObject* window) {
  int above = -1;  // a control: every hint
  for (const Hint& h : hints_)
    if (h.window == window) above = h.rank;
  // The lowest rank wins: a change of the guide (0) followed by one of a control (-1) leaves -1,
  // which reaches the guide too.
  pendingAbove_ = pendingAbove_ == -2 ? above : std::min(pendingAbove_, above);
  if (hintsQueued_) return;
  hintsQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    const int rank = pendingAbove_;
    // Reset before placing, so a hint moved by its callback can queue a new pass.
    pendingAbove_ = -2;
    hintsQueued_ = false;
    placeHintsAbove(rank);
  });
}

// The loop walks a copy, so a callback may add a hint without breaking it; each window is tested
// just before its call, as an earlier callback may have destroyed it.
void CaptureWindows::placeHintsAbove(int rank) {
  // A hint placed here may move and queue the hints above it again.
  const std::vector<Hint> hints = hints_;
  for (const Hint& hint : hints)
    if (hint.rank > rank && hint.window && hint.place) hint.place();
}

}  // namespace vex::capture
