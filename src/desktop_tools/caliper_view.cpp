/*
 * Turns mouse, wheel and menu input into changes of one CaliperState and draws the caliper's HUD
 * from that same state. The free caliper functions decide what a press, drag, hover or wheel step
 * means; the view hands them widget coordinates and acts on their answers with cursors, menus and
 * the DPI editor. Visible changes call setNeedsDisplay, which marks the base class's layer stale,
 * and the next paint comes back through drawToolOverlay. dragMode links the mouse handlers: a
 * press starts a drag, moves feed it, and a release, a lost grab or the tear-down ends it.
 */
#include "desktop_tools/caliper_view.h"

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "app/text/text_format.h"

#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vex::desktop_tools {

namespace {
Vec2 at(const QPointF& p) { return {p.x(), p.y()}; }
QRectF rectOf(const Box& b) { return {b.x, b.y, b.width, b.height}; }

QString hudTitle(int opacityPercent) {
  return app::formatText(app::localizedText(QStringLiteral("桌面角尺 · 背景 %ld%%")),
                         {static_cast<qlonglong>(opacityPercent)});
}
QString hudHint() { return app::localizedText(QStringLiteral("边线拉长 · 1 cm 旋转 · 滚轮透明")); }
}  // namespace

VexmoraCaliperView::VexmoraCaliperView(const QSize& size, double dpi, double screenHeight, QWidget* parent)
    : VexmoraDesktopToolView(parent) {
  resize(size);
  state_ = makeCaliperState(size.width(), size.height(), dpi, screenHeight);
  // Measured at the widest opacity, so the chips stay put while it changes.
  state_.hudTextWidth = std::max(QFontMetricsF(toolFont(13, true)).horizontalAdvance(hudTitle(100)),
                                 QFontMetricsF(toolFont(10)).horizontalAdvance(hudHint()));
  // Without this call the base class paints the backdrop alone and drawToolOverlay is not reached.
  installOverlayRenderer();
}

void VexmoraCaliperView::setWorkAreaBottomInset(double inset) {
  state_.workAreaBottomInset = inset;
  setNeedsDisplay();
}

// Replaces the whole list, so an empty vector clears it.
void VexmoraCaliperView::setWindowsInFront(const std::vector<QRectF>& widgetRects) {
  state_.windowsInFront.clear();
  for (const QRectF& r : widgetRects) state_.windowsInFront.push_back({r.x(), r.y(), r.width(), r.height()});
  setNeedsDisplay();
}

// Shows the alignment guide until 700 ms after the latest snap. Every snap takes a new generation
// number, and its timer hides the guide only if that number is still current: snaps at 0 and 500
// ms get 1 and 2, the timer at 700 ms finds 2 and does nothing, and the one at 1200 ms hides the
// guide. A call with false leaves a running guide alone.
void VexmoraCaliperView::noteSnap(bool snapped) {
  if (!snapped) return;
  state_.guideVisible = true;
  const int generation = ++state_.guideGeneration;
  setNeedsDisplay();
  QPointer<VexmoraCaliperView> self(this);
  QTimer::singleShot(700, this, [self, generation] {
    if (!self || self->state_.guideGeneration != generation) return;
    self->state_.guideVisible = false;
    self->setNeedsDisplay();
  });
}

void VexmoraCaliperView::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class, where a right press asks to close the tool, so nothing of
  // this view is touched afterwards.
  if (event->button() != Qt::LeftButton) {
    VexmoraDesktopToolView::mousePressEvent(event);
    return;
  }
  setFocus();
  const Vec2 p = at(event->position());
  // The base class forwards a double click here with its event type unchanged, and that type marks
  // the second press.
  const bool systemDouble = event->type() == QEvent::MouseButtonDblClick;
  // The double-click test is a callback, so it runs only if caliperMouseDown asks for it. Qt's
  // timestamp is in milliseconds and the test takes seconds, hence the division.
  const CaliperPress press = caliperMouseDown(state_, p, [&] {
    return isInlineEditDoubleClick(event->timestamp() / 1000.0, p, systemDouble);
  });
  auto popup = [this](QMenu* menu, const Box& chip) {
    // A new menu is built for every press; without this attribute the closed ones would pile up as
    // children of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // At the chip's corner (minimum x, maximum y in this y-down view).
    menu->popup(mapToGlobal(QPoint(static_cast<int>(chip.x), static_cast<int>(chip.maxY()))));
  };
  switch (press) {
    case CaliperPress::UnitMenu: popup(buildUnitMenu(), CaliperLayout::unitRect(state_)); break;
    case CaliperPress::DpiMenu: popup(buildDpiMenu(), CaliperLayout::dpiRect(state_)); break;
    case CaliperPress::DpiEdit: {
      // The commit runs later, when the editor is confirmed, so it holds a guarded pointer and
      // does nothing once the view is gone.
      QPointer<VexmoraCaliperView> self(this);
      beginInlineDpiEdit(rectOf(CaliperLayout::dpiRect(state_)), state_.dpi, [self](double dpi) {
        if (!self) return;
        self->state_.dpi = dpi;
        self->setNeedsDisplay();
      });
      break;
    }
    case CaliperPress::Drag:
      // The grips keep the cursors that hoverAt gives them; any other drag closes the open hand
      // shown over an arm.
      switch (state_.dragMode) {
        case CaliperGripLongEnd:
        case CaliperGripShortEnd: setCursor(Qt::PointingHandCursor); break;
        case CaliperGripLongRotate:
        case CaliperGripShortRotate: setCursor(makeDesktopToolCursor()); break;
        default: setCursor(Qt::ClosedHandCursor); break;
      }
      break;
    default: break;
  }
  setNeedsDisplay();
}

void VexmoraCaliperView::mouseMoveEvent(QMouseEvent* event) {
  const Vec2 p = at(event->position());
  if (state_.dragMode != CaliperGripNone) {
    // A release we never saw (a lost grab) ends the drag at the next plain move.
    if (!(event->buttons() & Qt::LeftButton)) {
      state_.dragMode = CaliperGripNone;
      hoverAt(p);
      setNeedsDisplay();
      return;
    }
    // The answer tells whether this move snapped, and a snap restarts the guide's 700 ms. Hovering
    // is not evaluated while a drag runs.
    noteSnap(caliperUpdateDrag(state_, p));
    setNeedsDisplay();
    return;
  }
  hoverAt(p);
}

// Grips are tested before arms, so a point that counts as both shows the grip's cursor. The cursor
// is set on every call, but the layer is redrawn only when caliperMouseMoved asks for it.
void VexmoraCaliperView::hoverAt(Vec2 p) {
  const bool redraw = caliperMouseMoved(state_, p);
  if (state_.hoverGrip == CaliperGripLongEnd || state_.hoverGrip == CaliperGripShortEnd) {
    setCursor(Qt::PointingHandCursor);
  } else if (state_.hoverGrip == CaliperGripLongRotate || state_.hoverGrip == CaliperGripShortRotate) {
    setCursor(makeDesktopToolCursor());
  } else if (state_.hoverArm != CaliperArmNone) {
    setCursor(Qt::OpenHandCursor);
  } else {
    setCursor(Qt::ArrowCursor);
  }
  if (redraw) setNeedsDisplay();
}

void VexmoraCaliperView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Ended before hoverAt, which then works on a state without a drag and replaces the drag cursor
  // at once instead of at the next move.
  state_.dragMode = CaliperGripNone;
  hoverAt(at(event->position()));
  setNeedsDisplay();
}

bool VexmoraCaliperView::event(QEvent* event) {
  // A grab taken away mid-drag (a popup, another window activated) ends the drag.
  if ((event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate) &&
      state_.dragMode != CaliperGripNone) {
    state_.dragMode = CaliperGripNone;
    setNeedsDisplay();
  }
  return VexmoraDesktopToolView::event(event);
}

void VexmoraCaliperView::leaveEvent(QEvent*) {
  // Only the hover is forgotten; dragMode stays, so leaving the widget does not by itself end a
  // drag.
  state_.hoverArm = CaliperArmNone;
  state_.hoverGrip = CaliperGripNone;
  setCursor(Qt::ArrowCursor);
  setNeedsDisplay();
}

void VexmoraCaliperView::wheelEvent(QWheelEvent* event) {
  const bool precise = !event->pixelDelta().isNull();
  // A mouse notch is one line (120 eighths of a degree); a trackpad reports pixels.
  const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
  // A trackpad sends pixels as the first amount while the second still carries the wheel angle in
  // notches. For a plain mouse both are the same: an angle delta of -240 gives -2 twice.
  if (caliperApplyWheel(state_, at(event->position()), delta, event->angleDelta().y() / 120.0, precise)) {
    setNeedsDisplay();
  }
}

QMenu* VexmoraCaliperView::buildUnitMenu() {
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

QMenu* VexmoraCaliperView::buildDpiMenu() {
  auto* menu = new QMenu(QStringLiteral("DPI"), this);
  // Copied when the menu is built, so the action applies the value its label shows even if the
  // state changes while the menu is open.
  const double detected = state_.detectedDpi;
  QAction* current =
      menu->addAction(app::formatText(app::localizedText(QStringLiteral("当前显示器 (%.0f)")), {detected}));
  current->setData(detected);
  connect(current, &QAction::triggered, this, [this, detected] { selectDpi(detected); });
  menu->addSeparator();
  for (double preset : kDpiPresets) {
    QAction* action = menu->addAction(QStringLiteral("%1 DPI").arg(std::lround(preset)));
    action->setCheckable(true);
    // The stored DPI may be fractional, so the tick allows a small difference: for a preset of 96,
    // 96.05 is ticked and 96.4 is not, although the HUD chip rounds both to 96.
    action->setChecked(std::fabs(state_.dpi - preset) < 0.1);
    action->setData(preset);
    connect(action, &QAction::triggered, this, [this, preset] { selectDpi(preset); });
  }
  return menu;
}

void VexmoraCaliperView::selectUnit(int unit) {
  state_.unit = unit;
  // Choosing a unit also closes an open colour palette.
  state_.paletteVisible = false;
  setNeedsDisplay();
}

void VexmoraCaliperView::selectDpi(double dpi) {
  state_.dpi = toolDpiClamp(dpi);
  setNeedsDisplay();
}

void VexmoraCaliperView::teardownResources() {
  // Outdates the timer of a snap still pending, so it cannot ask for a redraw after the tear-down.
  ++state_.guideGeneration;
  state_.guideVisible = false;
  state_.dragMode = CaliperGripNone;
  setCursor(Qt::ArrowCursor);
  VexmoraDesktopToolView::teardownResources();
}

// Later calls paint over earlier ones: the guide lies beneath the arms, and the HUD covers
// whatever it overlaps.
void VexmoraCaliperView::drawToolOverlay(QPainter& p) {
  drawAlignmentGuide(p);
  drawArm(p, true);
  drawArm(p, false);
  drawJunctionUnit(p);
  drawHoverFeedback(p);
  drawHud(p);
}

void VexmoraCaliperView::drawHud(QPainter& p) {
  const Box hud = CaliperLayout::hudRect(state_);
  fillRoundedRect(p, QColor::fromRgbF(0.102f, 0.102f, 0.102f, 0.91f), rectOf(hud), 12);
  const QString title = hudTitle(state_.opacityPercent);
  drawToolLabel(p, title, QColor::fromRgbF(0.98f, 0.98f, 0.98f), true, {hud.x + 12, hud.y + 8}, 13);
  drawToolLabel(p, hudHint(), QColor::fromRgbF(0.83f, 0.83f, 0.83f, 0.86f), false, {hud.x + 12, hud.y + 31}, 10);
  // The texts' column ends 8 pt before the first chip.
  const Box firstChip = state_.unit == RulerUnitPixel ? CaliperLayout::unitRect(state_) : CaliperLayout::dpiRect(state_);
  // In pixels no DPI chip is drawn, so the unit chip comes first. With hud.x at 100 and that chip
  // at 300, the column runs from 112 to 292 and is 180 wide.
  const QRectF column(hud.x + 12, hud.y + 4, firstChip.x - 8 - (hud.x + 12), hud.height - 8);
  // The fonts and the tops 8 and 31 repeat those of the two labels drawn above; change them
  // together, or the report measures text that is not on the screen.
  for (const auto& [text, font, top] : {std::tuple{title, toolFont(13, true), 8.0}, std::tuple{hudHint(), toolFont(10), 31.0}}) {
    const QFontMetricsF metrics(font);
    app::reportDrawnText(QStringLiteral("caliper-hud"), text,
                         QRectF(hud.x + 12, hud.y + top, metrics.horizontalAdvance(text), metrics.height()), column);
  }
  drawHudPopupButton(p, QString::fromUtf8(rulerUnitInfo(state_.unit).suffix), true,
                     rectOf(CaliperLayout::unitRect(state_)));
  if (state_.unit != RulerUnitPixel) {
    drawHudPopupButton(p, QStringLiteral("%1 DPI").arg(std::lround(state_.dpi)), false,
                       rectOf(CaliperLayout::dpiRect(state_)));
  }
  const RgbaF base = rgbaFromArgb(state_.rulerColor);
  const QRectF chip = rectOf(CaliperLayout::colorRect(state_));
  QLinearGradient gradient(chip.topLeft(), chip.topRight());
  gradient.setColorAt(0, colorFromRgba(blendColor(base, -0.24)));
  gradient.setColorAt(1, colorFromRgba(blendColor(base, 0.58)));
  QPainterPath chipPath;
  chipPath.addRoundedRect(chip, 4, 4);
  p.fillPath(chipPath, gradient);
  p.setPen(QPen(Qt::white, state_.paletteVisible ? 2 : 1));
  // The empty brush also serves the swatches below, where drawPath must add an outline without
  // filling over the colour.
  p.setBrush(Qt::NoBrush);
  p.drawPath(chipPath);
  if (!state_.paletteVisible) return;
  fillRoundedRect(p, QColor::fromRgbF(0.102f, 0.102f, 0.102f, 0.96f), rectOf(CaliperLayout::paletteRect(state_)), 10);
  auto swatch = [&](int index, const Box& box, double radius) {
    QPainterPath path;
    path.addRoundedRect(rectOf(box), radius, radius);
    const uint32_t entry = caliperPaletteColor(index);
    p.fillPath(path, colorFromArgb(entry));
    // The entry is taken through RgbaF and back before it is compared, so the match is made on the
    // converted value and not on the raw palette entry.
    if (argbFromRgba(rgbaFromArgb(entry)) == state_.rulerColor) {
      p.setPen(QPen(Qt::white, 1.5));
      p.drawPath(path);
    }
  };
  for (int i = 0; i < 10; ++i) swatch(i, CaliperLayout::quickSwatchRect(state_, i), 3);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 12; ++column) {
      // Grid indices start at 100, clear of the quick swatches 0 to 9, and run row by row: row 2,
      // column 5 is 100 + 24 + 5 = 129, and the last is 147.
      swatch(100 + row * 12 + column, CaliperLayout::gridSwatchRect(state_, row, column), 2);
    }
  }
}

}  // namespace vex::desktop_tools
