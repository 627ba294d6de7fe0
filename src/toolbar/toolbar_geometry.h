#pragma once
// Geometry of the toolbar strip, its window and its tip bubble.
//
// Item rectangles, hit tests and tip frames work in Qt's y-down spaces (the
// view's widget space, Qt global coordinates): they are widget-boundary code.
// Window placement keeps the design's global screen points (y up from the
// bottom of the primary screen); the window converts at setGeometry.

#include <QPointF>
#include "capture/overlay/hud/capture_window_levels.h"
#include <QRectF>
#include <QSizeF>

#include <string_view>
#include <vector>

#include "platform/windows/window_stacking_order.h"
#include "toolbar/toolbar_action_table.h"

namespace vex::toolbar {

inline constexpr double kToolbarButtonSize = 36;
inline constexpr double kToolbarGapBelowSelection = 10;
inline constexpr double kToolbarTipHeight = 22;
inline constexpr double kToolbarTipGap = 6;
// The toolbar is a control one above the capture windows; its tip bubble is
// a passive hint under it.
inline constexpr int kToolbarWindowLevel = capture::captureControlLevel(1);

// n buttons of 36 pt: 36n x 36, or 36 x 36n stacked. Where one line of them
// is longer than `room` (the monitor's width, or height when stacked), they
// wrap into as few lines as fit, shared out evenly (19 buttons in 640 pt: two
// rows of 10 and 9, 360 x 72), so that every button stays on the monitor.
QSizeF toolbarSizeForItemCount(int itemCount, bool vertical, double room = 0);

// How n buttons lie in a view of `bounds` size: `lines` rows (columns when
// stacked) of up to `perLine` buttons, filled in order. Read from the view's
// shape, so whoever knows a toolbar's size knows where its buttons are.
struct ToolbarGrid {
  int lines = 1;
  int perLine = 0;
};
ToolbarGrid toolbarGridForBounds(int itemCount, const QSizeF& bounds, bool vertical);

// Item i of n in a view of `bounds` size (y-down; item 0 at the top left,
// then along its row, or down its column when stacked).
// The zero rectangle for an index outside 0..n-1.
QRectF toolbarItemRect(int index, int itemCount, const QSizeF& bounds, bool vertical);
// The item under a y-down view point, -1 outside (the right or bottom edge
// itself is outside).
int toolbarItemIndexAtPoint(const QPointF& point, int itemCount, const QSizeF& bounds, bool vertical);
// The button of `action` among the shown `items` in a view of `bounds` size
// (y-down); the zero rectangle when the action is not shown.
QRectF toolbarActionRect(std::string_view action, const std::vector<ToolbarAction>& items, const QSizeF& bounds,
                         bool vertical);

// A new toolbar's frame (screen points, y up): top-right corner 10 pt below
// the given point (the selection's bottom-right corner).
QRectF toolbarInitialScreenFrame(const QPointF& screenPoint, const QSizeF& size);

// The toolbar under a selection (screen points, y up): right edges aligned,
// top 10 pt below the selection, clamped into the visible frame (it does not
// flip above the selection; with no room below it lies over it). A
// whiteboard toolbar is centred horizontally 10 pt above the bottom edge.
QRectF toolbarScreenFrameForSelection(const QRectF& selectionScreenRect, const QSizeF& size,
                                      const QRectF& visibleScreenFrame, bool whiteboard);

// A new size keeping the frame's top-right corner (y-up screen points).
QRectF toolbarFrameResizedKeepingTopRight(const QRectF& screenFrame, const QSizeF& newSize);

// The tip bubble of `width` for an item (Qt global, y-down): centred under
// the item 6 pt below it, or 6 pt above when it would leave the visible
// frame at the bottom or cover one of the open panels (a picker opens under
// its button, where the tip would go); pushed inside the frame horizontally.
QRectF toolbarTipFrame(const QRectF& itemGlobalRect, double width, const QRectF& visibleGlobalFrame,
                       const std::vector<QRectF>& openPanelFrames = {});

}  // namespace vex::toolbar
