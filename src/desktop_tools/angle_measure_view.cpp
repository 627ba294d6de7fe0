/*
 * Draws the angle measure over a frozen screen image and feeds mouse and key input to the angle
 * model. Events are converted from widget points (y down) to view points (y up), change state_ or
 * the pointer fields, and ask for a repaint. drawToolOverlay then rebuilds the whole picture from
 * those fields: the rounds first, then the hint, and last the crosshair and magnifier while the
 * pointer is inside. The arcs, label boxes and magnifier geometry are computed by the model on
 * each paint and converted back to widget points here.
 */
#include "desktop_tools/angle_measure_view.h"

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "platform/screen/coordinate_spaces.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vex::desktop_tools {

VexmoraAngleMeasureView::VexmoraAngleMeasureView(const QSize& size, const QImage& image, QWidget* parent)
    : VexmoraDesktopToolView(parent), snapshot_(image) {
  resize(size);
  if (!image.isNull() && size.width() > 0) {
    const double factor = static_cast<double>(image.width()) / size.width();
    // A 2880 pixel image over a 1440 point view gives 2. The value never drops below 1, which
    // keeps the divisions by it in the magnifier code valid.
    imagePixelsPerPoint_ = (std::isfinite(factor) && factor >= 1) ? factor : 1;
  }
  // The frozen image is the tool's own background on every screen.
  setBackdrop(image);
  // The pointer is the crosshair: the system cursor is hidden over the tool.
  setCursor(Qt::BlankCursor);
  installOverlayRenderer();
}

// Inverse of toView. Both flip y with the current height, so stored points are measured from the
// view's bottom edge.
QPointF VexmoraAngleMeasureView::toWidget(Vec2 v) const {
  return platform::viewPointToWidget(QPointF(v.x, v.y), height());
}
Vec2 VexmoraAngleMeasureView::toView(const QPointF& w) const {
  const QPointF v = platform::widgetPointToView(w, height());
  return {v.x(), v.y()};
}

void VexmoraAngleMeasureView::setCursorPoint(Vec2 p, bool inside) {
  cursorPoint_ = p;
  // The flag gates the preview ray, the crosshair and the magnifier, so moving and entering both
  // set it.
  cursorInside_ = inside;
  setNeedsDisplay();
}

void VexmoraAngleMeasureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    rightMouseDown(event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (!angleLeftClick(state_, toView(event->position()))) QApplication::beep();
  // Repaints after a refused click too; the state is then unchanged.
  setNeedsDisplay();
}

void VexmoraAngleMeasureView::rightMouseDown(QMouseEvent*) {
  angleEndRound(state_);
  setNeedsDisplay();
}

void VexmoraAngleMeasureView::mouseMoveEvent(QMouseEvent* event) { setCursorPoint(toView(event->position()), true); }

void VexmoraAngleMeasureView::enterEvent(QEnterEvent* event) { setCursorPoint(toView(event->position()), true); }

void VexmoraAngleMeasureView::leaveEvent(QEvent*) {
  // cursorPoint_ keeps its last position, which is why drawing must test the flag before using it.
  cursorInside_ = false;
  setNeedsDisplay();
}

void VexmoraAngleMeasureView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
    angleUndo(state_);
    setNeedsDisplay();
    return;
  }
  // Keys not handled here must reach the base class, or its own shortcuts would stop working.
  VexmoraDesktopToolView::keyPressEvent(event);
}

void VexmoraAngleMeasureView::teardownResources() {
  setCursor(Qt::ArrowCursor);
  // Dropping the image releases this view's hold on the pixels; a later paint finds it null and
  // leaves out the magnified picture.
  snapshot_ = QImage();
  state_ = {};
  VexmoraDesktopToolView::teardownResources();
}

void VexmoraAngleMeasureView::drawRound(QPainter& p, const AngleRound& round, bool preview) {
  if (round.empty()) return;
  const Vec2 v = round.front();
  std::vector<Vec2> rays(round.begin() + 1, round.end());
  // The pointer counts as one more ray, so with a vertex and one fixed ray the angle already shows
  // and follows the mouse.
  if (preview) rays.push_back(cursorPoint_);
  for (size_t i = 0; i < rays.size(); ++i) {
    QPen pen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap);
    if (preview && i + 1 == rays.size()) {
      pen.setWidthF(1.5);
      // Qt measures dashes in pen widths; dividing by 1.5 gives dashes of 5 and gaps of 4 points.
      pen.setDashPattern({5 / 1.5, 4 / 1.5});
    }
    p.setPen(pen);
    p.drawLine(toWidget(v), toWidget(rays[i]));
  }
  const QFont font = toolFont(12);
  const QFontMetricsF metrics(font);
  const std::vector<AngleArc> arcs = angleArcs(v, rays);
  std::vector<Vec2> textSizes;
  for (const AngleArc& arc : arcs)
    textSizes.push_back({metrics.horizontalAdvance(QString::fromStdString(arc.label)), metrics.height()});
  // One size was pushed per arc, empty labels included, so labels has an entry for each arc and
  // can be read with the same index below.
  const std::vector<Box> labels = angleLabelBoxes(v, arcs, textSizes, width(), height());
  for (size_t i = 0; i < arcs.size(); ++i) {
    const AngleArc& arc = arcs[i];
    const QColor color = colorFromRgba(arc.color);
    const QPointF centre = toWidget(v);
    // Flipping y keeps lengths, so the radius needs no conversion, just the centre.
    const QRectF box(centre.x() - arc.radius, centre.y() - arc.radius, 2 * arc.radius, 2 * arc.radius);
    QPainterPath path;
    // Qt's angles turn counter-clockwise on the screen, as the view's do.
    path.arcMoveTo(box, arc.startAngle * 180 / M_PI);
    // arcTo joins the current position to the arc's start with a line; having moved to that same
    // start first avoids a stray line from the path's origin.
    path.arcTo(box, arc.startAngle * 180 / M_PI, arc.sweep * 180 / M_PI);
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const Box& label = labels[i];
    const QRectF widgetBox = platform::viewRectToWidget(QRectF(label.x, label.y, label.width, label.height), height());
    fillRoundedRect(p, QColor::fromRgbF(0.094f, 0.094f, 0.094f, 0.88f), widgetBox,
                    std::min(label.height / 2 - 1, 6.0));
    p.setFont(font);
    p.setPen(color);
    p.drawText(widgetBox, Qt::AlignCenter, QString::fromStdString(arc.label));
  }
  // The vertex dot comes last so that it covers the ends of the rays meeting there.
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::white);
  p.drawEllipse(toWidget(v), 4, 4);
}

void VexmoraAngleMeasureView::drawToolOverlay(QPainter& p) {
  for (size_t i = 0; i < state_.rounds.size(); ++i) {
    // A finished round gets no preview, nor does the active one while the pointer is outside.
    const bool preview = static_cast<int>(i) == state_.activeRound && !state_.rounds[i].empty() && cursorInside_;
    drawRound(p, state_.rounds[i], preview);
  }
  const QString hint = app::localizedDisplayText(
      QStringLiteral("左键设置顶点和任意数量射线 · 右键结束本轮 · ⌘Z 撤销 · Esc 退出"));
  const QFont font = toolFont(12);
  const QSizeF size = toolTextSize(hint, font);
  // The loupe by the pointer never covers the hint.
  const Box panel = angleHintPanel(size.width(), cursorInside_ ? std::optional<Vec2>(cursorPoint_) : std::nullopt,
                                   width(), height());
  const QRectF panelRect = platform::viewRectToWidget(QRectF(panel.x, panel.y, panel.width, panel.height), height());
  fillRoundedRect(p, QColor::fromRgbF(0.098f, 0.098f, 0.098f, 0.86f), panelRect, 8);
  p.setFont(font);
  p.setPen(QColor::fromRgbF(0.97f, 0.97f, 0.97f));
  p.drawText(panelRect, Qt::AlignCenter, hint);
  app::reportDrawnText(QStringLiteral("angle-hint"), font, panelRect, Qt::AlignCenter, hint);
  if (!cursorInside_) return;
  const QPointF c = toWidget(cursorPoint_);
  // A light line half a point beside a thin dark one keeps the crosshair visible on both bright
  // and dark content.
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.59f), 0.9));
  p.drawLine(QPointF(0, c.y() - 0.5), QPointF(width(), c.y() - 0.5));
  p.drawLine(QPointF(c.x() + 0.5, 0), QPointF(c.x() + 0.5, height()));
  p.setPen(QPen(QColor::fromRgbF(0.0784f, 0.0784f, 0.0784f, 0.86f), 0.4));
  p.drawLine(QPointF(0, c.y()), QPointF(width(), c.y()));
  p.drawLine(QPointF(c.x(), 0), QPointF(c.x(), height()));
  const Box m = angleMagnifierRect(cursorPoint_, width(), height());
  const QRectF circle = platform::viewRectToWidget(QRectF(m.x, m.y, m.width, m.height), height());
  const auto source = angleMagnifierSource(cursorPoint_, height(), imagePixelsPerPoint_, snapshot_.width(),
                                           snapshot_.height());
  // Without an image or any pixel under the lens, the rings and the cross are still drawn.
  if (!snapshot_.isNull() && source) {
    QPainterPath clip;
    clip.addEllipse(circle);
    // The clip, the render hint and the composition mode apply to the image alone; the rings drawn
    // later need the state restored, or the clip would cut off their outer half.
    p.save();
    p.setClipPath(clip);
    // Smoothing would blur the enlarged pixels into each other and hide their edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Source mode replaces what lies under the lens, such as arcs and labels, even where the image
    // is transparent.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // 15 x 15 image pixels drawn over 150 x 150 points: each pixel a 10 x 10 block.
    const double full = 15 * 10.0 / 15;
    // Repeats the unclipped start used by angleMagnifierSource, so the two formulas must stay
    // alike. At x = 0 with factor 2 that start is -8 and the source starts at 0: the image shifts
    // right by 80 points, and its 7 columns fill the remaining 70.
    const double offsetX = (source->x - std::floor((cursorPoint_.x - 7.5 / imagePixelsPerPoint_) * imagePixelsPerPoint_));
    const double offsetY = (source->y - std::floor((height() - cursorPoint_.y - 7.5 / imagePixelsPerPoint_) * imagePixelsPerPoint_));
    const QRectF target(circle.x() + offsetX * full, circle.y() + offsetY * full, source->width * full,
                        source->height * full);
    p.drawImage(target, snapshot_, QRectF(source->x, source->y, source->width, source->height));
    p.restore();
  }
  p.setBrush(Qt::NoBrush);
  // The wide white ring goes under the narrow dark one, leaving a light rim on both sides of it.
  p.setPen(QPen(Qt::white, 3));
  p.drawEllipse(circle);
  p.setPen(QPen(QColor::fromRgbF(0.094f, 0.094f, 0.094f), 1));
  p.drawEllipse(circle);
  const QPointF mc = circle.center();
  // White first, then dark: in the other order the wider white stroke would hide the thin one.
  for (const auto& [color, w] : {std::pair{QColor(Qt::white), 2.5}, std::pair{QColor::fromRgbF(0.0588f, 0.0588f, 0.0588f), 0.9}}) {
    p.setPen(QPen(color, w));
    p.drawLine(QPointF(mc.x() - 19, mc.y()), QPointF(mc.x() + 19, mc.y()));
    p.drawLine(QPointF(mc.x(), mc.y() - 19), QPointF(mc.x(), mc.y() + 19));
  }
}

}  // namespace vex::desktop_tools
