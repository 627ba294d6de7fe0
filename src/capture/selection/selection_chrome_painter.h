#pragma once
// Drawing of the selection chrome and its size readout with Qt, from the plain
// geometry of selection_chrome.h. The view paints in widget coordinates (y
// down); the chrome's y-up paths are flipped here with the view's height.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <Qt>

#include "capture/selection/selection_chrome.h"
#include "capture/selection/selection_cursor.h"

namespace vex::capture {

inline constexpr double kBorderLineWidth = 2.0;
inline constexpr double kSelectedEdgeLineWidth = 2.0;
inline constexpr double kHandleLineWidth = 1.5;
inline constexpr double kSelectedHandleLineWidth = 2.0;
inline constexpr double kHoverRingLineWidth = 2.0;
inline constexpr double kReadoutCornerRadius = 4.0;
inline constexpr double kReadoutBackgroundAlpha = 0.7;

QColor toQColor(const ChromeColor& color);
// A y-up view path as a widget path (y down) of a view of the given height.
QPainterPath widgetPathForViewPath(const VectorPath& path, double viewHeight,
                                   Qt::FillRule fillRule = Qt::OddEvenFill);

// Dimming, border, picked edge, handles, picked handle and hover ring, in
// that order.
void paintSelectionChrome(QPainter& painter, const SelectionChrome& chrome, double viewHeight);

// "%ld x %ld pt" with the rounded size, or "ESC 手动结束" during a scrolling
// capture; localised.
QString selectionReadoutText(const SelectionReadout& readout);
// 11 pt emphasised system font, sized for the painting device.
QFont selectionReadoutFont(const QPaintDevice* device = nullptr);
double selectionReadoutTextWidth(const QString& text);
// The readout box for a view: none when hidden or it does not fit.
std::optional<PlaneRect> selectionReadoutFrameForView(const SelectionReadout& readout, const QString& text,
                                                      PlaneSize viewSize);
// Black at 0.7 with 4 pt corners, white text centred; frame in view points.
void paintSelectionReadout(QPainter& painter, const QString& text, const PlaneRect& frameInView, double viewHeight);

Qt::CursorShape cursorShapeFor(SelectionCursor cursor);

// The rounded key a device frame draws as a side button, in the painter's
// coordinates: body, 0.8 pt outline and a white highlight band 0.35 of the
// height from the rectangle's minimum y (the lit side in the frames' y-up
// drawing).
void drawKeyCap(QPainter& painter, bool dark, const QRectF& rect);

}  // namespace vex::capture
