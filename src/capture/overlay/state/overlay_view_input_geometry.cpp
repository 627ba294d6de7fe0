/*
 * Computes where a selection rectangle lands when it is moved or resized, which edge a press falls
 * on, and how wheel movement turns into corner-radius steps. The rectangle functions keep no
 * state. resizeRectByHandle knows neither bounds nor ratio, so its result can serve as the
 * candidate that resizeRectByHandleWithRatio reshapes against the start rectangle. The wheel half
 * does keep state: cornerWheelSteps carries fractions, target and direction from event to event in
 * SelectionEditingState, and the steps it returns are meant for applyCornerRadiusSteps.
 */
#include "capture/overlay/state/overlay_view_input_geometry.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

// A rectangle held as four independent sides, so a drag can shift one side without touching the
// opposite one. With y up, minY is the bottom side and maxY the top, the reverse of what QRectF
// calls top() and bottom(). The sides may cross while a resize is being computed; rect() does not
// sort them again.
struct Box {
  double minX, minY, maxX, maxY;
  static Box of(const QRectF& r) {
    const QRectF n = r.normalized();
    return {n.x(), n.y(), n.x() + n.width(), n.y() + n.height()};
  }
  QRectF rect() const { return QRectF(minX, minY, maxX - minX, maxY - minY); }
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
};

// Despite the name, these are the handles on the left side (0, 6, 7): the right side stays fixed
// while minX moves. anchoredLeft is the mirror case. Handles 1 and 5 are in neither set, 3 and 7
// in neither vertical one.
bool anchoredRight(int64_t h) { return h == 0 || h == 6 || h == 7; }
bool anchoredLeft(int64_t h) { return h == 2 || h == 3 || h == 4; }
bool movesTop(int64_t h) { return h == 0 || h == 1 || h == 2; }
bool movesBottom(int64_t h) { return h == 4 || h == 5 || h == 6; }

}  // namespace

QPointF moveRectWithinBounds(const QRectF& rect, double dx, double dy, const QRectF& bounds) {
  if (bounds.isEmpty()) return {};
  const Box b = Box::of(bounds);
  double x = b.minX;
  double y = b.minY;
  // The width test also protects std::clamp, whose upper limit must not be below its lower one. A
  // rectangle as wide as the bounds or wider ignores dx and sits at minX.
  if (b.width() > rect.width()) x = std::clamp(rect.x() + dx, b.minX, b.maxX - rect.width());
  if (b.height() > rect.height()) y = std::clamp(rect.y() + dy, b.minY, b.maxY - rect.height());
  return {x, y};
}

QRectF resizeRectByHandle(int64_t handle, const QRectF& rect, double dx, double dy) {
  Box r = Box::of(rect);
  if (anchoredRight(handle)) r.minX += dx;
  if (anchoredLeft(handle)) r.maxX += dx;
  if (movesTop(handle)) r.maxY += dy;
  if (movesBottom(handle)) r.minY += dy;
  // The dragged side is pushed back and the fixed one stays, which also undoes a crossing. Handle
  // 3 on x 10..50 with dx -60 puts maxX at -10; the width of -20 is too small, so maxX becomes 12.
  if (r.width() < kMinimumResizeSide) {
    if (anchoredRight(handle)) {
      r.minX = r.maxX - kMinimumResizeSide;
    } else {
      r.maxX = r.minX + kMinimumResizeSide;
    }
  }
  if (r.height() < kMinimumResizeSide) {
    if (movesTop(handle)) {
      r.maxY = r.minY + kMinimumResizeSide;
    } else {
      r.minY = r.maxY - kMinimumResizeSide;
    }
  }
  return r.rect();
}

QRectF resizeRectByHandleWithRatio(int64_t handle, int64_t ratioWidth, int64_t ratioHeight, const QRectF& start,
                                   const QRectF& candidate, const QRectF& bounds) {
  if (ratioWidth <= 0 || ratioHeight <= 0) return candidate;
  const double k = static_cast<double>(ratioWidth) / static_cast<double>(ratioHeight);
  const Box s = Box::of(start);
  const Box c = Box::of(candidate);
  const Box b = Box::of(bounds);
  double width = 0;
  double height = 0;
  // A side handle changes one dimension, so that one leads and the other follows from the ratio.
  // At a corner the larger change leads, with the height change multiplied by k to compare both as
  // widths. For 2:1, going from 100x50 to 120x80 compares 20 with 60, so the height leads and the
  // result is 160x80.
  if (handle == 3 || handle == 7) {
    width = c.width();
    height = width / k;
  } else if (handle == 1 || handle == 5) {
    height = c.height();
    width = k * height;
  } else if (std::fabs(c.width() - s.width()) < k * std::fabs(c.height() - s.height())) {
    height = c.height();
    width = k * height;
  } else {
    width = c.width();
    height = width / k;
  }
  // Room is measured from the fixed side to the bound the drag heads for. On an axis the handle
  // does not move, the rectangle is centred on the start, so the whole extent of the bounds is
  // available there.
  double roomX = b.width();
  if (anchoredRight(handle)) roomX = s.maxX - b.minX;
  if (anchoredLeft(handle)) roomX = b.maxX - s.minX;
  double roomY = b.height();
  if (movesTop(handle)) roomY = b.maxY - s.minY;
  if (movesBottom(handle)) roomY = s.maxY - b.minY;
  if (width > roomX) {
    width = roomX;
    height = roomX / k;
  }
  // This second cut can only make the width smaller, so the horizontal limit applied just before
  // still holds.
  if (height > roomY) {
    height = roomY;
    width = k * height;
  }
  // Runs after the fit, so the minimum wins over the available room. For 16:9 the height becomes 8
  // and the width 14.2, which rounds to 14; whole points can therefore leave the ratio slightly
  // off.
  if (width < kMinimumRatioSide || height < kMinimumRatioSide) {
    if (k >= 1) {
      height = kMinimumRatioSide;
      width = kMinimumRatioSide * k;
    } else {
      width = kMinimumRatioSide;
      height = kMinimumRatioSide / k;
    }
  }
  width = std::round(width);
  height = std::round(height);
  double x = s.minX + (s.width() - width) / 2;
  if (anchoredRight(handle)) x = s.maxX - width;
  if (anchoredLeft(handle)) x = s.minX;
  double y = s.minY + (s.height() - height) / 2;
  if (movesTop(handle)) y = s.minY;
  if (movesBottom(handle)) y = s.maxY - height;
  // Shifted, not shrunk, back inside the bounds.
  x = std::max(b.minX, std::min(x, b.maxX - width));
  // With the max outermost, a rectangle larger than the bounds lines up with their minimum side.
  // std::clamp could not be used here, as its limits would then be reversed.
  y = std::max(b.minY, std::min(y, b.maxY - height));
  return QRectF(x, y, width, height);
}

int64_t selectionEdgeAtPoint(QPointF p, const QRectF& selection) {
  if (selection.isEmpty()) return -1;
  const Box r = Box::of(selection);
  int64_t best = -1;
  double bestDistance = 0;
  auto offer = [&](int64_t edge, double distance, bool inReach) {
    if (!inReach || distance > kEdgeBand) return;
    // The strict comparison makes the order of the offers below decide ties: at the centre of a
    // 10x10 selection all four edges are 5 away and edge 1 wins.
    if (best == -1 || distance < bestDistance) {
      best = edge;
      bestDistance = distance;
    }
  };
  // Each span reaches one band past the corners, so a point diagonally just outside a corner can
  // still take an edge.
  const bool spanX = p.x() >= r.minX - kEdgeBand && p.x() <= r.maxX + kEdgeBand;
  const bool spanY = p.y() >= r.minY - kEdgeBand && p.y() <= r.maxY + kEdgeBand;
  offer(1, std::fabs(p.y() - r.maxY), spanX);
  offer(3, std::fabs(p.x() - r.maxX), spanY);
  offer(5, std::fabs(p.y() - r.minY), spanX);
  offer(7, std::fabs(p.x() - r.minX), spanY);
  return best;
}

void resetCornerScrollState(SelectionEditingState& state) {
  state.cornerScrollAccumulator = 0;
  state.cornerScrollTarget = -1;
  state.cornerScrollDirection = 0;
}

int64_t cornerWheelSteps(SelectionEditingState& state, const CornerWheelEvent& event) {
  if (event.momentum || event.endedOrCancelled) {
    resetCornerScrollState(state);
    return 0;
  }
  const int64_t direction = event.delta > 0 ? 1 : (event.delta < 0 ? -1 : 0);
  if (event.began || event.target != state.cornerScrollTarget) {
    resetCornerScrollState(state);
    state.cornerScrollTarget = event.target;
    state.cornerScrollDirection = direction;
  } else {
    // An event without movement keeps the collected fraction. If the gesture opened with a zero
    // delta, the stored direction is 0 and the first real movement starts the count through the
    // branch below.
    if (direction == 0) return 0;
    if (direction != state.cornerScrollDirection) {
      resetCornerScrollState(state);
      state.cornerScrollTarget = event.target;
      state.cornerScrollDirection = direction;
    }
  }
  if (direction == 0) return 0;
  if (event.precise) {
    // Four units of precise delta make one step. Two events of 3 add up to 0.75 and then 1.5: the
    // first gives 0 steps, the second gives 1 and leaves 0.5 for the next. Truncation goes toward
    // zero, so scrolling down behaves the same way.
    state.cornerScrollAccumulator += event.delta * kPreciseCornerScrollFactor;
    const double whole = std::trunc(state.cornerScrollAccumulator);
    if (whole == 0) return 0;
    state.cornerScrollAccumulator -= whole;
    return static_cast<int64_t>(whole);
  }
  // A coarse wheel event counts as one step whatever the size of its delta.
  state.cornerScrollAccumulator = 0;
  return direction;
}

// A target of -1 or an index past the list changes nothing, so steps returned for an event without
// a corner have no effect. There is no upper limit here; a radius of 3 with -2 steps would be -1
// and stops at 0.
void applyCornerRadiusSteps(std::vector<double>& radii, int64_t target, int64_t steps) {
  auto step = [&](double& r) { r = std::max(0.0, r + kCornerRadiusStep * static_cast<double>(steps)); };
  if (target == kAllCornersTarget) {
    for (double& r : radii) step(r);
  } else if (target >= 0 && static_cast<size_t>(target) < radii.size()) {
    step(radii[static_cast<size_t>(target)]);
  }
}

}  // namespace vex::capture
