/*
 * Draws the scale ruler over the screen and feeds mouse events to its model. Positions are turned
 * from the widget's y-down coordinates to the model's y-up view points on the way in, and back for
 * painting. A press first goes through rulerMouseDown, which changes state_ and answers with what
 * is left for the view: a new cursor, a menu or the DPI field. Painting reads the same state_ and
 * the same layout rectangles, so chips are hit where they are drawn. Code that changes state_ must
 * ask for a repaint with setNeedsDisplay.
 */
#include "desktop_tools/scale_ruler_view.h"

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "app/text/text_format.h"
#include "platform/screen/coordinate_spaces.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vex::desktop_tools {

QCursor makeRulerCursor(uint32_t argb) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Flips the painter so the shapes are given with y up, like the rest of the ruler.
  p.translate(0, 32);
  p.scale(1, -1);
  const QColor color = colorFromArgb(argb);
  // The wider white line goes under the coloured one as a rim, which keeps the cursor visible on a
  // background of its own colour.
  p.setPen(QPen(QColor(255, 255, 255, 219), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5, 16), QPointF(25, 16));
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5, 16), QPointF(25, 16));
  p.setPen(QPen(color, 2));
  p.drawLine(QPointF(5, 10), QPointF(5, 22));
  p.drawLine(QPointF(25, 10), QPointF(25, 22));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(12, 13, 6, 6));
  p.end();
  // The hot spot is the centre of the white dot, (15, 16) with y up. QCursor counts y from the
  // top, hence 32 - 16.
  return QCursor(pixmap, 15, 32 - 16);
}

VexmoraScaleRulerView::VexmoraScaleRulerView(const QSize& size, double dpi, QWidget* parent)
    : VexmoraDesktopToolView(parent) {
  resize(size);
  // The screen's estimate is clamped on entry, so the DPI chip starts with a value the conversions
  // also use.
  state_.dpi = toolDpiClamp(dpi);
  measureCursor_ = makeRulerCursor(state_.measurementColor);
  setCursor(measureCursor_);
  installOverlayRenderer();
}

void VexmoraScaleRulerView::setWorkAreaBottomInset(double inset) {
  state_.workAreaBottomInset = inset;
  setNeedsDisplay();
}

void VexmoraScaleRulerView::setWindowsInFront(const std::vector<QRectF>& widgetRects) {
  state_.windowsInFront.clear();
  for (const QRectF& r : widgetRects) {
    // Converted with the height at the time of the call, so the rectangles must be handed over
    // again if the view's height changes.
    const QRectF v = platform::widgetRectToView(r, height());
    state_.windowsInFront.push_back({v.x(), v.y(), v.width(), v.height()});
  }
  setNeedsDisplay();
}

QPointF VexmoraScaleRulerView::toWidget(Vec2 v) const {
  return platform::viewPointToWidget(QPointF(v.x, v.y), height());
}
Vec2 VexmoraScaleRulerView::toView(const QPointF& w) const {
  const QPointF v = platform::widgetPointToView(w, height());
  return {v.x(), v.y()};
}
QRectF VexmoraScaleRulerView::toWidgetRect(const Box& b) const {
  return platform::viewRectToWidget(QRectF(b.x, b.y, b.width, b.height), height());
}

double VexmoraScaleRulerView::lengthLabelWidth(const QString& text) const {
  // 7 points of padding on both sides and at least 58 in total. The pill and the overlap test both
  // use this width, so a total is moved by the size that is really painted.
  return std::max(toolTextSize(text, toolFont(13)).width() + 14, 58.0);
}

void VexmoraScaleRulerView::drawRotatedLengthLabel(QPainter& p, const QString& text, Vec2 centre, double angle) {
  const QFont font = toolFont(13);
  p.save();
  // The origin moves to the label's centre before the turn, so the pill and its text are laid out
  // around (0, 0) and rotate in place.
  p.translate(toWidget(centre));
  // y is down on the widget: a view angle turns the other way.
  p.rotate(-uprightLabelAngle(angle) * 180 / M_PI);
  const double w = lengthLabelWidth(text);
  fillRoundedRect(p, QColor::fromRgbF(0.094f, 0.094f, 0.094f, 0.88f), QRectF(-w / 2, -11, w, 22), 5);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(-w / 2, -11, w, 22), Qt::AlignCenter, text);
  p.restore();
}

// The order sets what lies on top: end ticks, the line, segment labels, anchors, the total, and
// the HUD last so that no measurement covers its chips.
void VexmoraScaleRulerView::drawToolOverlay(QPainter& p) {
  const QColor color = colorFromArgb(state_.measurementColor);
  const RulerOverlayLabels labels = rulerLabels(state_, width(), height());
  for (size_t i = 1; i < state_.anchors.size(); ++i) {
    const Vec2 a = state_.anchors[i - 1], b = state_.anchors[i];
    const double t = std::atan2(b.y - a.y, b.x - a.x);
    // A vector 6 long at right angles to the segment, so the ticks are 12 across. An inner anchor
    // gets two, one for either segment meeting there.
    const Vec2 across{std::sin(t) * 6, -std::cos(t) * 6};
    p.setPen(QPen(color, 2));
    p.drawLine(toWidget(a + across), toWidget(a - across));
    p.drawLine(toWidget(b + across), toWidget(b - across));
  }
  if (state_.anchors.size() > 1) {
    QPainterPath path;
    path.moveTo(toWidget(state_.anchors[0]));
    for (size_t i = 1; i < state_.anchors.size(); ++i) path.lineTo(toWidget(state_.anchors[i]));
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
  // Collected while drawing, because label widths depend on the font and the model does not know
  // them.
  std::vector<Box> segmentLabels;
  for (const RulerLabel& label : labels.segments) {
    const QString text = QString::fromStdString(label.text);
    drawRotatedLengthLabel(p, text, label.centre, label.angle);
    segmentLabels.push_back(lengthLabelBounds(label.centre, lengthLabelWidth(text), label.angle));
  }
  for (size_t i = 0; i < state_.anchors.size(); ++i) {
    // Compared as int because -1 stands for no anchor; cast to size_t it would become a huge index
    // instead.
    const bool big = static_cast<int>(i) == state_.hoveredAnchor || static_cast<int>(i) == state_.draggedAnchor;
    const double r = big ? 6 : 4.5;
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(toWidget(state_.anchors[i]), r, r);
  }
  if (labels.total) {
    const QString text = app::formatText(app::localizedText(QStringLiteral("总长 %@")),
                                         {QString::fromStdString(labels.total->text)});
    // The total never lies over a segment's length.
    const double angle = labels.total->angle;
    const Vec2 centre = totalLabelCentre(labels.total->centre, angle, lengthLabelWidth(text), segmentLabels);
    drawRotatedLengthLabel(p, text, centre, angle);
  }
  drawHud(p);
}

void VexmoraScaleRulerView::drawHud(QPainter& p) {
  const Box hud = ScaleRulerLayout::hudRect(state_);
  fillRoundedRect(p, QColor::fromRgbF(0.102f, 0.102f, 0.102f, 0.9f), toWidgetRect(hud), 12);
  const ScaleBar bar = rulerScaleBar(state_);
  // The bar starts 12 in from the HUD's left edge. Drawn at most 180 long, it ends at 192, before
  // the first chip at 200.
  const Vec2 start{hud.x + 12, hud.y + 20};
  const QColor barColor = QColor::fromRgbF(0.95f, 0.95f, 0.95f, 0.96f);
  p.setPen(QPen(barColor, 1.2));
  p.drawLine(toWidget(start), toWidget({start.x + bar.drawnLength, start.y}));
  for (int i = 0; i <= 10; ++i) {
    const double x = start.x + bar.drawnLength * i / 10;
    // Eleven ticks divide the bar into tenths: 16 high at the ends, 11 in the middle and 7
    // elsewhere. On a bar for 20 mm they stand 2 mm apart.
    const double tick = (i == 0 || i == 10) ? 16 : (i == 5 ? 11 : 7);
    p.drawLine(toWidget({x, start.y}), toWidget({x, start.y + tick}));
  }
  const QFont small = toolFont(10);
  p.setFont(small);
  p.setPen(QColor::fromRgbF(0.95f, 0.95f, 0.95f, 0.9f));
  const QSizeF zeroSize = toolTextSize(QStringLiteral("0"), small);
  // Origins are the text's lower left in view points.
  const QPointF zeroAt = toWidget({start.x, start.y + 17});
  // The y of the origin is the text's bottom on the widget, so the rectangle starts one text
  // height above it. The 2 extra points of width leave slack against clipping by rounding.
  p.drawText(QRectF(zeroAt.x(), zeroAt.y() - zeroSize.height(), zeroSize.width() + 2, zeroSize.height()),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
  const QString stepText = QString::fromStdString(bar.label);
  const QSizeF stepSize = toolTextSize(stepText, small);
  // The step's text ends where the bar ends, so its start depends on the measured width.
  const QPointF stepAt = toWidget({start.x + bar.drawnLength - stepSize.width(), start.y + 17});
  p.drawText(QRectF(stepAt.x(), stepAt.y() - stepSize.height(), stepSize.width() + 2, stepSize.height()),
             Qt::AlignLeft | Qt::AlignVCenter, stepText);
  const QString hint = app::localizedText(QStringLiteral("单击落点 · 拖动锚点调整 · Esc 退出"));
  const QSizeF hintSize = toolTextSize(hint, small);
  const QPointF hintAt = toWidget({hud.x + 12, hud.y + 3});
  p.setPen(QColor::fromRgbF(0.9f, 0.9f, 0.9f, 0.86f));
  p.drawText(QRectF(hintAt.x(), hintAt.y() - hintSize.height(), hintSize.width() + 2, hintSize.height()),
             Qt::AlignLeft | Qt::AlignVCenter, hint);
  // The hint's row lies under the chips: it has the HUD's inner width.
  const QRectF hudInWidget = toWidgetRect(hud);
  app::reportDrawnText(QStringLiteral("scale-ruler-hud"), hint,
                       QRectF(hintAt.x(), hintAt.y() - hintSize.height(), hintSize.width(), hintSize.height()),
                       QRectF(hintAt.x(), hudInWidget.y(), hud.width - 24, hudInWidget.height()));
  drawHudPopupButton(p, QString::fromUtf8(rulerUnitInfo(state_.unit).suffix), true,
                     toWidgetRect(ScaleRulerLayout::unitRect(state_)));
  // dpiRect is empty for px, where lengths do not depend on the DPI, so the chip is left out.
  if (state_.unit != RulerUnitPixel) {
    drawHudPopupButton(p, QStringLiteral("%1 DPI").arg(std::lround(state_.dpi)), false,
                       toWidgetRect(ScaleRulerLayout::dpiRect(state_)));
  }
  const QRectF chip = toWidgetRect(ScaleRulerLayout::colorRect(state_));
  QPainterPath chipPath;
  chipPath.addRoundedRect(chip, 4, 4);
  p.fillPath(chipPath, colorFromArgb(state_.measurementColor));
  p.setPen(QPen(Qt::white, state_.paletteVisible ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(chipPath);
  // Drawn after the HUD; it returns at once while the palette is closed.
  drawPalette(p);
}

void VexmoraScaleRulerView::drawPalette(QPainter& p) {
  if (!state_.paletteVisible) return;
  const Box palette = ScaleRulerLayout::paletteRect(state_);
  fillRoundedRect(p, QColor::fromRgbF(0.102f, 0.102f, 0.102f, 0.96f), toWidgetRect(palette), 10);
  for (int i = 0; i < 9; ++i) {
    const uint32_t entry = rulerPaletteColor(i);
    // These numbers mirror rulerPaletteIndexAtPoint: first swatch 6 in, 24 a step, 18 square, 9
    // above the palette's bottom. Changing them in one place alone would shift the clicks away
    // from the colours.
    const QRectF swatch = toWidgetRect(Box{palette.x + 6 + 24.0 * i, palette.y + 9, 18, 18});
    QPainterPath path;
    path.addRoundedRect(swatch, 3, 3);
    p.fillPath(path, colorFromArgb(entry));
    // The entry takes the same round trip as a picked colour before the comparison. With the
    // default colour, swatch 1 is marked.
    const bool selected = argbFromRgba(rgbaFromArgb(entry)) == state_.measurementColor;
    p.setPen(selected ? QPen(Qt::white, 2) : QPen(QColor::fromRgbF(0.75f, 0.75f, 0.75f, 0.6f), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
}

void VexmoraScaleRulerView::updateCursorAtPoint(Vec2 point) {
  // The palette is tested before the HUD, because pointIsInHud also accepts an open palette and
  // would give the arrow there. Anchors come last, so one lying under the HUD does not show the
  // hand.
  if (state_.paletteVisible && ScaleRulerLayout::paletteRect(state_).contains(point)) {
    setCursor(Qt::PointingHandCursor);
  } else if (ScaleRulerLayout::pointIsInHud(state_, point)) {
    setCursor(Qt::ArrowCursor);
  } else if (rulerAnchorAtPoint(state_, point) >= 0) {
    setCursor(Qt::OpenHandCursor);
  } else {
    setCursor(measureCursor_);
  }
}

// Builds a fresh menu for one showing, so its check mark reflects the current unit. The view is
// the parent, and popUpMenu arranges for it to be deleted when it closes.
QMenu* VexmoraScaleRulerView::buildUnitMenu() {
  auto* menu = new QMenu(app::localizedText(QStringLiteral("单位")), this);
  for (int unit = 0; unit < kRulerUnitCount; ++unit) {
    QAction* action = menu->addAction(app::localizedText(QString::fromUtf8(rulerUnitInfo(unit).menuTitle)));
    action->setCheckable(true);
    action->setChecked(unit == state_.unit);
    action->setData(unit);
    connect(action, &QAction::triggered, this, [this, unit] { selectUnit(unit); });
  }
  return menu;
}

QMenu* VexmoraScaleRulerView::buildDpiMenu() {
  auto* menu = new QMenu(QStringLiteral("DPI"), this);
  QAction* current = menu->addAction(
      app::formatText(app::localizedText(QStringLiteral("当前显示器 (%.0f)")), {state_.dpi}));
  // The first entry only shows the DPI now in use and cannot be chosen.
  current->setEnabled(false);
  menu->addSeparator();
  for (double preset : kDpiPresets) {
    QAction* action = menu->addAction(QStringLiteral("%1 DPI").arg(std::lround(preset)));
    action->setCheckable(true);
    // A DPI computed from the screen is seldom a whole number: 96.05 checks the 96 entry, 96.2
    // checks none.
    action->setChecked(std::fabs(state_.dpi - preset) < 0.1);
    action->setData(preset);
    connect(action, &QAction::triggered, this, [this, preset] { selectDpi(preset); });
  }
  return menu;
}

void VexmoraScaleRulerView::selectUnit(int unit) {
  state_.unit = unit;
  // A change to or from px alters the HUD's width, and the right-aligned palette would jump with
  // it, so it is closed.
  state_.paletteVisible = false;
  setNeedsDisplay();
}

void VexmoraScaleRulerView::selectDpi(double dpi) {
  state_.dpi = toolDpiClamp(dpi);
  setNeedsDisplay();
}

void VexmoraScaleRulerView::beginDpiEdit() {
  // The edit may end after the view is gone, so the callback holds a guarded pointer, which turns
  // null with the view, instead of a bare this.
  QPointer<VexmoraScaleRulerView> self(this);
  beginInlineDpiEdit(toWidgetRect(ScaleRulerLayout::dpiRect(state_)), state_.dpi, [self](double dpi) {
    if (!self) return;
    self->state_.dpi = dpi;
    self->setNeedsDisplay();
  });
}

void VexmoraScaleRulerView::popUpMenu(QMenu* menu, const Box& chip) {
  // The chip's top-left corner (minimum x, maximum y in view points).
  const QPointF corner = toWidget(Vec2{chip.x, chip.maxY()});
  // popup returns at once and the menu lives on until it closes, then deletes itself. Otherwise
  // one menu per press would pile up as children of the view. Callers must not keep the pointer.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(mapToGlobal(corner.toPoint()));
}

void VexmoraScaleRulerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    VexmoraDesktopToolView::mousePressEvent(event);
    return;
  }
  const Vec2 p = toView(event->position());
  // Qt's default double-click handler passes its event on to mousePressEvent, so the second press
  // of a double click arrives here with this type.
  const bool systemDouble = event->type() == QEvent::MouseButtonDblClick;
  const RulerPress press = rulerMouseDown(state_, p, [&] {
    // Qt's timestamp is in milliseconds, while the click tracker counts in seconds.
    return isInlineEditDoubleClick(event->timestamp() / 1000.0, p, systemDouble);
  });
  switch (press) {
    case RulerPress::PalettePicked:
      // The cursor carries the measuring colour, so a new colour needs a new cursor before it is
      // set again.
      measureCursor_ = makeRulerCursor(state_.measurementColor);
      updateCursorAtPoint(p);
      break;
    case RulerPress::UnitMenu:
      popUpMenu(buildUnitMenu(), ScaleRulerLayout::unitRect(state_));
      break;
    case RulerPress::DpiEdit:
      beginDpiEdit();
      break;
    case RulerPress::DpiMenu:
      popUpMenu(buildDpiMenu(), ScaleRulerLayout::dpiRect(state_));
      break;
    // The other answers are already complete in state_ and need just the repaint below, which also
    // shows a palette that this press has closed.
    default:
      break;
  }
  setNeedsDisplay();
}

void VexmoraScaleRulerView::mouseMoveEvent(QMouseEvent* event) {
  const Vec2 p = toView(event->position());
  if (event->buttons() & Qt::LeftButton) {
    // False when the press added a new anchor or hit the HUD; the pointer then moves with the
    // button held and nothing follows it.
    if (rulerMouseDragged(state_, p)) {
      setCursor(Qt::ClosedHandCursor);
      setNeedsDisplay();
    }
    return;
  }
  const int hovered = rulerAnchorAtPoint(state_, p);
  // Plain moves come in large numbers, so a repaint is asked for only when the hovered anchor
  // changes.
  if (hovered != state_.hoveredAnchor) {
    state_.hoveredAnchor = hovered;
    setNeedsDisplay();
  }
  updateCursorAtPoint(p);
}

void VexmoraScaleRulerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Vec2 p = toView(event->position());
  // Runs before the cursor update, so an anchor just dropped or added under the pointer already
  // gives the open hand.
  rulerMouseUp(state_, p);
  updateCursorAtPoint(p);
  setNeedsDisplay();
}

void VexmoraScaleRulerView::teardownResources() {
  // The drag and hover indices stay as they are; rulerMouseDragged checks its index against the
  // anchor count, so a late move finds nothing to drag.
  state_.anchors.clear();
  measureCursor_ = QCursor();
  VexmoraDesktopToolView::teardownResources();
}

}  // namespace vex::desktop_tools
