#include "toolbar/toolbar_geometry.h"

#include <algorithm>
#include <cmath>

namespace vex::toolbar {

QSizeF toolbarSizeForItemCount(int itemCount, bool vertical) {
  const double length = kToolbarButtonSize * std::max(itemCount, 0);
  return vertical ? QSizeF(kToolbarButtonSize, length) : QSizeF(length, kToolbarButtonSize);
}

QRectF toolbarItemRect(int index, int itemCount, const QSizeF& bounds, bool vertical) {
  if (itemCount <= 0 || index < 0 || index >= itemCount) return {};
  if (vertical) {
    const double slot = bounds.height() / itemCount;
    return {0, index * slot, bounds.width(), slot};
  }
  const double slot = bounds.width() / itemCount;
  return {index * slot, 0, slot, bounds.height()};
}

int toolbarItemIndexAtPoint(const QPointF& point, int itemCount, const QSizeF& bounds, bool vertical) {
  if (itemCount <= 0) return -1;
  if (!(point.x() >= 0 && point.y() >= 0 && point.x() < bounds.width() && point.y() < bounds.height())) return -1;
  const double slot = (vertical ? bounds.height() : bounds.width()) / itemCount;
  if (!(slot > 0)) return -1;
  const double index = std::floor((vertical ? point.y() : point.x()) / slot);
  if (index < 0 || index >= itemCount) return -1;
  return static_cast<int>(index);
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
  x = std::max(visible.left(), std::min(x, visible.left() + visible.width() - width));
  const QRectF below(x, item.top() + item.height() + kToolbarTipGap, width, kToolbarTipHeight);
  const QRectF above(x, item.top() - kToolbarTipGap - kToolbarTipHeight, width, kToolbarTipHeight);
  const bool belowFits = below.bottom() <= visible.bottom();
  const auto coversAPanel = [&](const QRectF& tip) {
    return std::any_of(openPanels.begin(), openPanels.end(), [&](const QRectF& panel) { return panel.intersects(tip); });
  };
  if (belowFits && !coversAPanel(below)) return below;
  if (above.top() >= visible.top() && !coversAPanel(above)) return above;
  return belowFits ? below : above;
}

}  // namespace vex::toolbar
