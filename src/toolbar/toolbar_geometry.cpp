/*
 * Pure functions that size a toolbar, lay its buttons out on a grid and place its window and tip.
 * toolbarSizeForItemCount picks a size; toolbarGridForBounds later recovers lines and buttons per
 * line from that size alone, so no layout state is stored. Item rectangles and hit tests both go
 * through that grid and therefore agree. The frame functions work in y-up screen points, where
 * QRectF's y is the lower edge.
 */
#include "toolbar/toolbar_geometry.h"

#include <algorithm>
#include <cmath>

namespace vex::toolbar {

QSizeF toolbarSizeForItemCount(int itemCount, bool vertical, double room) {
  const int n = std::max(itemCount, 0);
  int lines = 1;
  // No positive room means no limit: all n count as fitting and one line results. The minimum of 1
  // keeps the division below valid when room is under 36.
  const int fitting = room > 0 ? std::max(1, int(std::floor(room / kToolbarButtonSize))) : n;
  if (n > fitting) lines = (n + fitting - 1) / fitting;
  // Rounding up shares buttons evenly: 40 in 640 pt fit 17 to a line, so 3 lines of up to 14, 504
  // x 108.
  const int perLine = lines > 0 && n > 0 ? (n + lines - 1) / lines : n;
  const double length = kToolbarButtonSize * perLine, across = kToolbarButtonSize * (n > 0 ? lines : 1);
  return vertical ? QSizeF(across, length) : QSizeF(length, across);
}

ToolbarGrid toolbarGridForBounds(int itemCount, const QSizeF& bounds, bool vertical) {
  if (itemCount <= 0) return {1, 0};
  const double length = vertical ? bounds.height() : bounds.width();
  const double across = vertical ? bounds.width() : bounds.height();
  if (!(length > 0) || !(across > 0)) return {1, itemCount};
  // Square buttons: the number of lines whose grid has the view's proportions.
  ToolbarGrid best{1, itemCount};
  // The ratio of slot height to slot width is 1 for squares; its logarithm penalises twice and
  // half equally. For 19 items in 360 x 72, one line gives 3.8 and two lines of 10 give exactly 1.
  double bestError = std::abs(std::log((across / length) * itemCount));
  for (int lines = 2; lines <= itemCount; ++lines) {
    const int perLine = (itemCount + lines - 1) / lines;
    if ((lines - 1) * perLine >= itemCount) continue;  // a line left empty
    const double error = std::abs(std::log((across / length) * perLine / lines));
    // Strictly less, so a tie keeps fewer lines.
    if (error < bestError) {
      best = {lines, perLine};
      bestError = error;
    }
  }
  return best;
}

QRectF toolbarItemRect(int index, int itemCount, const QSizeF& bounds, bool vertical) {
  if (itemCount <= 0 || index < 0 || index >= itemCount) return {};
  const ToolbarGrid grid = toolbarGridForBounds(itemCount, bounds, vertical);
  const int line = index / grid.perLine, along = index % grid.perLine;
  if (vertical) {
    const double slot = bounds.height() / grid.perLine, width = bounds.width() / grid.lines;
    return {line * width, along * slot, width, slot};
  }
  const double slot = bounds.width() / grid.perLine, height = bounds.height() / grid.lines;
  return {along * slot, line * height, slot, height};
}

int toolbarItemIndexAtPoint(const QPointF& point, int itemCount, const QSizeF& bounds, bool vertical) {
  if (itemCount <= 0) return -1;
  // Passing this test also proves both bounds positive, so the divisions below are valid.
  if (!(point.x() >= 0 && point.y() >= 0 && point.x() < bounds.width() && point.y() < bounds.height())) return -1;
  const ToolbarGrid grid = toolbarGridForBounds(itemCount, bounds, vertical);
  const double along = vertical ? point.y() / bounds.height() : point.x() / bounds.width();
  const double across = vertical ? point.x() / bounds.width() : point.y() / bounds.height();
  const int index = int(std::floor(across * grid.lines)) * grid.perLine + int(std::floor(along * grid.perLine));
  // The last line may have unfilled slots, such as slot 19 of 19 items in two rows of 10.
  if (index < 0 || index >= itemCount) return -1;
  return index;
}

QRectF toolbarActionRect(std::string_view action, const std::vector<ToolbarAction>& items, const QSizeF& bounds,
                         bool vertical) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id == action) return toolbarItemRect(int(i), int(items.size()), bounds, vertical);
  return {};
}

QRectF toolbarInitialScreenFrame(const QPointF& screenPoint, const QSizeF& size) {
  return {screenPoint.x() - size.width(), screenPoint.y() - size.height() - kToolbarGapBelowSelection,
          size.width(), size.height()};
}

QRectF toolbarScreenFrameForSelection(const QRectF& selection, const QSizeF& size, const QRectF& visible,
                                      bool whiteboard) {
  // y-up: QRectF::top() is the minimum y, bottom() the maximum.
  double x = selection.right() - size.width();
  double y = selection.top() - size.height() - kToolbarGapBelowSelection;
  if (whiteboard) {
    x = visible.left() + (visible.width() - size.width()) / 2;
    y = visible.top() + kToolbarGapBelowSelection;
  }
  // The upper and right limits are applied last, so a toolbar larger than the visible frame
  // overhangs at the bottom and left.
  y = std::max(y, visible.top());
  if (y + size.height() > visible.bottom()) y = visible.bottom() - size.height();
  x = std::max(x, visible.left());
  if (x + size.width() > visible.right()) x = visible.right() - size.width();
  return {x, y, size.width(), size.height()};
}

QRectF toolbarFrameResizedKeepingTopRight(const QRectF& frame, const QSizeF& newSize) {
  return {frame.x() + frame.width() - newSize.width(), frame.y() + frame.height() - newSize.height(),
          newSize.width(), newSize.height()};
}

QRectF toolbarTipFrame(const QRectF& item, double width, const QRectF& visible,
                       const std::vector<QRectF>& openPanels) {
  double x = item.center().x() - width / 2;
  // The left limit wins when the tip is wider than the frame.
  x = std::max(visible.left(), std::min(x, visible.left() + visible.width() - width));
  const QRectF below(x, item.top() + item.height() + kToolbarTipGap, width, kToolbarTipHeight);
  const QRectF above(x, item.top() - kToolbarTipGap - kToolbarTipHeight, width, kToolbarTipHeight);
  const bool belowFits = below.bottom() <= visible.bottom();
  const auto coversAPanel = [&](const QRectF& tip) {
    return std::any_of(openPanels.begin(), openPanels.end(), [&](const QRectF& panel) { return panel.intersects(tip); });
  };
  if (belowFits && !coversAPanel(below)) return below;
  if (above.top() >= visible.top() && !coversAPanel(above)) return above;
  // Neither place is free: staying inside the bottom edge then matters more than covering a panel.
  return belowFits ? below : above;
}

}  // namespace vex::toolbar
