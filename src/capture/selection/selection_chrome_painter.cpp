/*
 * Draws the plain chrome geometry, held in y-up view points, through QPainter in y-down widget
 * coordinates. Paths are flipped with the view's height just before they are filled or stroked,
 * and the readout box is flipped by its edges. The readout goes through three steps: its text is
 * made, the text's width decides the frame, and the same string is then painted into that frame.
 * Each paint function saves the painter and restores it, so pens, clips and hints don't leak into
 * the caller's drawing.
 */
#include "capture/selection/selection_chrome_painter.h"

#include <QFontMetricsF>
#include <QPen>

#include <algorithm>

#include "annotation/render/text_fonts.h"
#include "annotation/render/vector_path_painter.h"
#include "app/text/localized_text.h"

namespace vex::capture {

QColor toQColor(const ChromeColor& c) { return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha); }

// The points are flipped rather than the painter, so the painter's transform stays as the caller
// set it and line widths are unaffected.
QPainterPath widgetPathForViewPath(const VectorPath& path, double viewHeight, Qt::FillRule fillRule) {
  return annotation::toPainterPath(flipPathVertically(path, viewHeight), fillRule);
}

void paintSelectionChrome(QPainter& painter, const SelectionChrome& chrome, double viewHeight) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QColor border = toQColor(chrome.borderColor);
  const QColor picked = toQColor(kPickedChromeColor);

  // Under the odd-even rule a point inside both the view bounds and the selection shape is
  // enclosed twice and stays clear, which makes the hole. The dimming goes first so that it can't
  // darken the marks drawn after it.
  if (!chrome.dimPath.isEmpty() && chrome.dimAlpha > 0) {
    painter.fillPath(widgetPathForViewPath(chrome.dimPath, viewHeight, Qt::OddEvenFill),
                     QColor::fromRgbF(0, 0, 0, chrome.dimAlpha));
  }
  auto stroke = [&](const VectorPath& path, const QColor& color, double width, const QBrush& fill) {
    if (path.isEmpty()) return;
    const QPainterPath widgetPath = widgetPathForViewPath(path, viewHeight);
    // The fill goes under the stroke because a stroke is centred on the outline: of a 1.5 pt
    // handle line, 0.75 pt lies inside the shape and would be covered by a later fill.
    if (fill.style() != Qt::NoBrush) painter.fillPath(widgetPath, fill);
    painter.strokePath(widgetPath, QPen(color, width));
  };
  // Only the border has a visibility flag. The other marks are switched off by an empty path,
  // which the lambda skips.
  if (chrome.borderVisible) stroke(chrome.borderPath, border, kBorderLineWidth, Qt::NoBrush);
  stroke(chrome.selectedEdgePath, picked, kSelectedEdgeLineWidth, Qt::NoBrush);
  stroke(chrome.handlePath, border, kHandleLineWidth, QBrush(Qt::white));
  stroke(chrome.selectedHandlePath, picked, kSelectedHandleLineWidth, Qt::NoBrush);
  stroke(chrome.hoverRingPath, border, kHoverRingLineWidth, Qt::NoBrush);
  painter.restore();
}

QString selectionReadoutText(const SelectionReadout& readout) {
  if (readout.manualEndText) return app::localizedText(QStringLiteral("ESC 手动结束"));
  // long is 32 or 64 bits wide depending on the platform, so both numbers are passed as qint64 to
  // give the formatter one fixed type.
  return app::localizedFormattedText(QStringLiteral("%ld x %ld pt"),
                                     {QVariant::fromValue<qint64>(readout.width),
                                      QVariant::fromValue<qint64>(readout.height)});
}

QFont selectionReadoutFont(const QPaintDevice* device) {
  const QFont font = annotation::emphasizedSystemFont(kReadoutFontSize);
  return device ? annotation::fontForDevice(font, device) : font;
}

double selectionReadoutTextWidth(const QString& text) {
  // The width is measured against the shared reference device, not the widget being painted, so
  // the frame doesn't depend on which painter draws it later.
  const QFontMetricsF metrics(selectionReadoutFont(),
                              const_cast<QPaintDevice*>(annotation::referenceTextDevice()));
  return metrics.horizontalAdvance(text);
}

std::optional<PlaneRect> selectionReadoutFrameForView(const SelectionReadout& readout, const QString& text,
                                                      PlaneSize viewSize) {
  // A hidden readout returns before any text is measured. For a visible one, manualEndText doubles
  // as the scrolling-capture flag of the frame calculation.
  if (!readout.visible) return std::nullopt;
  return selectionReadoutFrame(selectionReadoutTextWidth(text), readout.selection, viewSize, readout.manualEndText);
}

void paintSelectionReadout(QPainter& painter, const QString& text, const PlaneRect& frameInView, double viewHeight) {
  // In y-up points the box's top edge is y + height, so that edge gives the widget y: with a view
  // height of 600, a frame at y 100 and 24 high starts at 476.
  const QRectF box(frameInView.x, viewHeight - frameInView.y - frameInView.height, frameInView.width,
                   frameInView.height);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath rounded;
  rounded.addRoundedRect(box, kReadoutCornerRadius, kReadoutCornerRadius);
  painter.fillPath(rounded, QColor::fromRgbF(0, 0, 0, kReadoutBackgroundAlpha));
  // The clip keeps text that is wider than the box from spilling over the rounded corners;
  // restore() removes it.
  painter.setClipPath(rounded);
  painter.setFont(selectionReadoutFont(painter.device()));
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
  painter.restore();
}

Qt::CursorShape cursorShapeFor(SelectionCursor cursor) {
  switch (cursor) {
    case SelectionCursor::OpenHand: return Qt::OpenHandCursor;
    case SelectionCursor::ClosedHand: return Qt::ClosedHandCursor;
    case SelectionCursor::IBeam: return Qt::IBeamCursor;
    case SelectionCursor::PointingHand: return Qt::PointingHandCursor;
    case SelectionCursor::Crosshair: return Qt::CrossCursor;
    case SelectionCursor::ResizeUpDown: return Qt::SizeVerCursor;
    case SelectionCursor::ResizeLeftRight: return Qt::SizeHorCursor;
    // Arrow leaves the switch and shares the final return, which also covers a value outside the
    // enum.
    case SelectionCursor::Arrow: break;
  }
  return Qt::ArrowCursor;
}

void drawKeyCap(QPainter& painter, bool dark, const QRectF& rect) {
  // A rectangle with zero or negative width or height is invalid in Qt and draws nothing.
  if (!rect.isValid()) return;
  // Just under half the shorter side gives nearly round ends: a 10 x 40 key gets a radius of 4.5.
  const double r = 0.45 * std::min(rect.width(), rect.height());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath body;
  body.addRoundedRect(rect, r, r);
  painter.fillPath(body, dark ? QColor(58, 58, 64) : QColor(140, 140, 148));
  painter.strokePath(body, QPen(dark ? QColor(28, 28, 32) : QColor(96, 96, 104), 0.8));
  const QRectF band(rect.x() + 0.5, rect.y() + 0.4, rect.width() - 1, 0.35 * rect.height());
  // The floor matters for very thin keys: at a width of 2, r is 0.9 and r - 0.5 would be 0.4, so
  // 0.5 is used.
  const double bandRadius = std::max(0.5, r - 0.5);
  QPainterPath highlight;
  highlight.addRoundedRect(band, bandRadius, bandRadius);
  painter.fillPath(highlight, QColor::fromRgbF(1, 1, 1, dark ? 0.35294 : 0.54902));
  painter.restore();
}

}  // namespace vex::capture
