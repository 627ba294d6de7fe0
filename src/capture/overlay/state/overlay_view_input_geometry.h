#pragma once
// The plain rules behind the pointer and wheel input of a capture view: moving
// and resizing the selection rectangle (with and without a kept ratio), the
// edge band a press may grab, and the corner-radius wheel. All in view points
// (y up); no Qt widgets.

#include "capture/overlay/state/overlay_view_state.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>

namespace vex::capture {

inline constexpr double kHandleHitRadius = 8.5;
inline constexpr double kEdgeBand = 8.5;
inline constexpr double kMinimumResizeSide = 2.0;
inline constexpr double kMinimumRatioSide = 8.0;
inline constexpr double kCornerRadiusStep = 2.0;
inline constexpr double kPreciseCornerScrollFactor = 0.25;

// The origin that keeps a rectangle moved by (dx, dy) inside the bounds.
QPointF moveRectWithinBounds(const QRectF& rect, double dx, double dy, const QRectF& bounds);
// Handle 0..7 (corners 0, 2, 4, 6 from the top-left; edges 1 top, 3 right,
// 5 bottom, 7 left) dragged by (dx, dy); never flips, never below 2 pt.
QRectF resizeRectByHandle(int64_t handle, const QRectF& rect, double dx, double dy);
// The candidate reshaped to keep ratioWidth:ratioHeight, fitted into the
// bounds, at least 8 pt on the shorter side, whole points, anchored on the
// start rectangle's fixed sides.
QRectF resizeRectByHandleWithRatio(int64_t handle, int64_t ratioWidth, int64_t ratioHeight, const QRectF& start,
                                   const QRectF& candidate, const QRectF& bounds);
// The edge (1 top, 3 right, 5 bottom, 7 left) whose 8.5 pt band holds the
// point, the closest winning (earlier edges on ties); -1 for none.
int64_t selectionEdgeAtPoint(QPointF point, const QRectF& selection);

// The corner-radius wheel of one event.
struct CornerWheelEvent {
  int64_t target = -1;       // corner index, kAllCornersTarget, or -1
  double delta = 0;          // scrolling delta (y)
  bool precise = false;      // pixel deltas of a touchpad
  bool momentum = false;
  bool began = false;
  bool endedOrCancelled = false;
};
// Updates the accumulator, target and direction and answers the whole steps
// to apply (0: nothing changes).
int64_t cornerWheelSteps(SelectionEditingState& state, const CornerWheelEvent& event);
void resetCornerScrollState(SelectionEditingState& state);
// Applies the steps to the targeted radii (2 pt per step, never below 0).
void applyCornerRadiusSteps(std::vector<double>& radii, int64_t target, int64_t steps);

}  // namespace vex::capture
