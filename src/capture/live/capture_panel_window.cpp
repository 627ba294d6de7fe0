/*
 * Shows the capture panel as a small window and turns pointer input into actions for its owner.
 * The item vector from the panel model is the shared state: text changes refit the widths,
 * painting and hit testing read it, and a release on the pressed item sends the item's action
 * through onAction. Hovering starts a delayed tip in a separate window, and a generation counter
 * cancels tips that are out of date. A double press on the delay opens an inline editor that
 * borrows the keyboard and hands it back when editing ends.
 */
#include "capture/live/capture_panel_window.h"
#include "capture/overlay/hud/capture_window_roles.h"

#include "app/click_action_delivery.h"

#include "app/text/localized_text.h"
#include "app/shared_text_widgets.h"
#include "app/text/text_fit_report.h"
#include "capture/live/live_capture_rules.h"
#include "platform/windows/window_stacking.h"
#include "platform/windows/window_role.h"

#include <cmath>

#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace vex::capture {

namespace {

constexpr int kPanelLevel = captureControlLevel(1);
// Rest time over an item before its tip appears.
constexpr int kTipDelayMs = 450;

QFont systemFont(double pixelSize, bool bold = false) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(int(pixelSize));
  font.setBold(bold);
  return font;
}

// Items keep the Chinese source text. Measuring and drawing both go through this function; if one
// did not, the fitted widths would belong to another language's text.
QString localized(const std::string& s) { return app::localizedText(QString::fromStdString(s)); }

constexpr double kItemTextPadding = 10;  // each side of an item's text

// Wall-clock time, which can jump backwards; isDelayDoubleClick copes with a negative difference.
double nowSeconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

}  // namespace

// The tip must not disturb the capture: it refuses focus, does not activate when shown and lets
// the pointer through, so appearing under the cursor cannot make the panel see a leave.
CapturePanelTipWindow::CapturePanelTipWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
  platform::setWindowRole(this, platform::WindowRole::Hint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  resize(10, 28);
  platform::WindowStacking::instance().keepAtLevel(this, kCaptureHintLevel);
  // Repeats the test showText makes before showing, with the item centre from the latest text, so
  // that a tip already on screen is taken down once that test turns true.
  CaptureWindows::instance().addHint(this, CaptureWindows::HintRank::Tip, [this] {
    if (isVisible() && CaptureWindows::instance().covers(this, QRectF(geometry()), itemCentre_)) hide();
  });
}

QString CapturePanelTipWindow::text() const { return text_; }

// Measures the text, lets the model place the tip and shows it only where it fits whole. An empty
// text returns early and leaves the current tip as it is.
void CapturePanelTipWindow::showText(const QString& text, const QRect& itemRect) {
  if (text.isEmpty()) return;
  text_ = text;
  itemCentre_ = QRectF(itemRect).center();
  // Must be the same font size as in paintEvent, or the text no longer fits the frame computed
  // from it.
  const double textWidth = QFontMetricsF(systemFont(12)).horizontalAdvance(text);
  QScreen* screen = QGuiApplication::screenAt(itemRect.center());
  // An item centre outside every screen falls back to the primary screen; without any screen a
  // 32768 x 32768 area stands in, so the placement still works.
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
  const PanelRect frame = capturePanelTipFrame({double(itemRect.x()), double(itemRect.y()), double(itemRect.width()),
                                                double(itemRect.height())},
                                               textWidth, {double(visible.x()), double(visible.y()),
                                                           double(visible.width()), double(visible.height())});
  setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
  // A tip that would be cut off is hidden instead. This also catches one moved above its item and
  // past the top of the screen.
  if (!visible.contains(geometry()) || CaptureWindows::instance().covers(this, QRectF(geometry()), itemCentre_)) {
    hide();
    return;
  }
  update();
  show();
  raise();
}

void CapturePanelTipWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source mode writes the 0.92 alpha as it is instead of blending it over what the window held
  // before.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.92f));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setPen(Qt::white);
  p.setFont(systemFont(12));
  p.drawText(rect(), Qt::AlignCenter, text_);
  app::reportDrawnText(QStringLiteral("capture-panel-tip"), p.font(), QRectF(rect()), Qt::AlignCenter, text_);
}

// `location` is the panel's right edge, with the top 10 below it: a GIF panel at (500, 300) covers
// x 288 to 500 and starts at y 310.
CapturePanelWindow::CapturePanelWindow(QPoint location, CapturePanelMode mode)
    : QWidget(nullptr, Qt::Tool | Qt::NoDropShadowWindowHint),
      mode_(mode),
      items_(capturePanelItems(mode)) {
  platform::setWindowRole(this, platform::WindowRole::CaptureControl);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(QStringLiteral("Vexmora Capture Panel"));
  const PanelSize size = capturePanelPreferredSize(int(mode));
  setGeometry(QRect(location.x() - int(size.width), location.y() + 10, int(size.width), int(size.height)));
  // Has to follow setGeometry, because fitting starts from the current width and keeps the current
  // right edge.
  fitItemsToTheirTexts();
  platform::WindowStacking::instance().keepAtLevel(this, kPanelLevel);
  CaptureWindows::instance().addControl(this);
  // The tip is a top-level window without a parent, so Qt does not delete it with the panel; the
  // destructor does.
  tip_ = new CapturePanelTipWindow();
}

void CapturePanelWindow::placeBySelection(const QRect& selection, const QRect& visibleFrame) {
  const auto rect = [](const QRect& r) { return PanelRect{double(r.x()), double(r.y()), double(r.width()), double(r.height())}; };
  const PanelRect frame =
      capturePanelFrame(rect(selection), {double(width()), double(height())}, rect(visibleFrame));
  setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
}

CapturePanelWindow::~CapturePanelWindow() {
  delete tip_;
  tip_ = nullptr;
}

// Ends an open edit without accepting it, so the old delay stays and no DelayValueChanged is sent.
// The window is hidden, not destroyed.
void CapturePanelWindow::closePanel() {
  hideTip();
  // Done before hiding, since finishing also gives the keyboard back to the widget that had it.
  if (delayEditField_) finishDelayEditingWithText(QString(), false);
  hide();
}

// An index outside the items gives an empty rectangle. Fractional edges and widths are cut to
// whole pixels.
QRect CapturePanelWindow::itemGlobalRect(long index) const {
  if (index < 0 || index >= long(items_.size())) return {};
  const int left = int(capturePanelItemLeft(items_, index));
  return QRect(mapToGlobal(QPoint(left, 0)), QSize(int(capturePanelItemWidth(items_, index)), height()));
}

void CapturePanelWindow::setStartCountdownText(const QString& text) {
  // No refit is needed: the start item has an icon, so its width stays 44 with or without a
  // countdown.
  if (setCapturePanelCountdown(items_, text.toStdString())) update();
}

void CapturePanelWindow::setLongCaptureManual(bool manual, bool horizontal, bool listPager) {
  // The indices are about to mean other items, so a pending or visible tip would describe the
  // wrong one.
  hideTip();
  // The new set is again three icons of 44, hence no refit. Rebuilding also clears a countdown
  // text.
  items_ = scrollingPanelItems(manual, horizontal, listPager);
  update();
}

// Rounds, stores and shows the delay. In the other modes there is no delay item, so the value is
// kept and setText changes nothing.
void CapturePanelWindow::setDelaySeconds(double seconds) {
  currentDelaySeconds_ = roundToTenth(seconds);
  // The %.1f is swapped for the number after localising, so a translation has to contain that
  // exact marker. A delay of 2 is shown as 2.0.
  setText(app::localizedText(QStringLiteral("延时 %.1f 秒"))
              .replace(QStringLiteral("%.1f"), QString::fromStdString(formatOneDecimal(currentDelaySeconds_))),
          CapturePanelItemId::DelayDuration);
}

void CapturePanelWindow::setText(const QString& text, CapturePanelItemId item) {
  if (!setCapturePanelText(items_, item, text.toStdString())) return;
  fitItemsToTheirTexts();
  update();
}

// Recomputes every item's room and resizes the panel to the sum. A text 101.3 wide needs 102 + 20
// = 122, which a GIF item takes over its design width of 84.
void CapturePanelWindow::fitItemsToTheirTexts() {
  const QFontMetricsF metrics(systemFont(13));
  for (CapturePanelItem& item : items_)
    item.textRoom = item.text.empty() ? 0 : std::ceil(metrics.horizontalAdvance(localized(item.text))) + 2 * kItemTextPadding;
  const int fitted = int(std::ceil(capturePanelWidth(items_)));
  if (fitted == width()) return;
  // The right edge stays put because the panel is aligned to the selection's right side: at x 300
  // and width 160, a fitted width of 180 moves x to 280.
  const int right = x() + width();
  setGeometry(right - fitted, y(), fitted, height());
}

long CapturePanelWindow::itemAt(QPointF p) const {
  return capturePanelItemAt(items_, p.x(), p.y(), width(), height());
}

void CapturePanelWindow::setHoveredItemIndex(long index) {
  if (index == hoveredIndex_) return;
  hoveredIndex_ = index;
  update();
}

void CapturePanelWindow::scheduleTipForItemIndex(long index) {
  // Moves within one item do not restart the delay.
  if (index == tipItemIndex_) return;
  // Cancels the previous item's timer and takes down its tip; it also resets the index, so the new
  // one has to be stored after it.
  hideTip();
  if (index < 0) return;
  tipItemIndex_ = index;
  // The timer carries this number. Moving to another item within 450 ms raises the counter, and
  // the older timer then finds a mismatch and does nothing.
  const uint64_t generation = ++tipGeneration_;
  QPointer<CapturePanelWindow> self(this);
  QTimer::singleShot(kTipDelayMs, this, [self, generation, index] {
    if (!self || self->tipGeneration_ != generation || index >= long(self->items_.size())) return;
    const QString text = localized(self->items_[size_t(index)].tooltip);
    if (text.isEmpty() || !self->isVisible()) {
      // Resets the remembered index, so that a later move over the same item can schedule again.
      self->hideTip();
      return;
    }
    self->tip_->showText(text, self->itemGlobalRect(index));
  });
}

// Raising the generation stops a timer still waiting, not just a visible tip. With the index back
// at -1, the next move over the same item starts a full new delay.
void CapturePanelWindow::hideTip() {
  ++tipGeneration_;
  tipItemIndex_ = -1;
  if (tip_) tip_->hide();
}

void CapturePanelWindow::enterEvent(QEnterEvent* event) {
  if (onPointerEntered) onPointerEntered();
  const long index = itemAt(event->position());
  setHoveredItemIndex(index);
  scheduleTipForItemIndex(index);
}

void CapturePanelWindow::leaveEvent(QEvent*) {
  setHoveredItemIndex(-1);
  hideTip();
}

void CapturePanelWindow::mouseMoveEvent(QMouseEvent* event) {
  const long index = itemAt(event->position());
  // While the button is held, only the pressed highlight follows the pointer: it goes off outside
  // the pressed item and returns when the pointer does, since mouseDownIndex_ is kept. Hover and
  // tip stay as they were.
  if (event->buttons() & Qt::LeftButton) {
    const long pressed = index == mouseDownIndex_ ? mouseDownIndex_ : -1;
    if (pressed != pressedIndex_) {
      pressedIndex_ = pressed;
      update();
    }
    return;
  }
  if (onPointerEntered) onPointerEntered();
  setHoveredItemIndex(index);
  scheduleTipForItemIndex(index);
  setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CapturePanelWindow::mousePressEvent(QMouseEvent* event) { press(event, 1); }
// Qt sends this event in place of the second press, so it is handled as a press too; otherwise
// quick clicks on any item would lose every other one.
void CapturePanelWindow::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

// Remembers the pressed item for the release and recognises a double press on the delay. The
// action itself waits for mouseReleaseEvent.
void CapturePanelWindow::press(QMouseEvent* event, int clickCount) {
  if (event->button() != Qt::LeftButton) return;
  hideTip();
  const long index = itemAt(event->position());
  // Refuses points outside the items as well, so from here `index` is valid.
  if (!capturePanelPressAllowed(items_, index)) return;
  mouseDownIndex_ = index;
  // The delay item is the first one on a timed panel and appears in no other mode.
  if (index == 0 && items_[0].id == CapturePanelItemId::DelayDuration) {
    const QPointF d = event->position() - lastDelayClickPoint_;
    if (isDelayDoubleClick(clickCount, lastDelayClickTime_, nowSeconds(), QApplication::doubleClickInterval() / 1000.0,
                           d.x(), d.y())) {
      // Forgetting the time keeps a third press from pairing with the second through the timing
      // rule.
      lastDelayClickTime_ = 0;
      editDelayValue();
      // Nothing counts as pressed once the editor is open, so the release that follows sends no
      // action.
      mouseDownIndex_ = pressedIndex_ = -1;
      update();
      return;
    }
    lastDelayClickTime_ = nowSeconds();
    lastDelayClickPoint_ = event->position();
  }
  pressedIndex_ = mouseDownIndex_;
  if (pressedIndex_ != -1) update();
}

void CapturePanelWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const long down = mouseDownIndex_;
  // Cleared before any early return, so the highlight goes even when the release lands elsewhere.
  mouseDownIndex_ = pressedIndex_ = -1;
  update();
  // Sliding off the item before letting go cancels the click.
  if (down < 0 || itemAt(event->position()) != down) return;
  const annotation::ToolbarActionId action = capturePanelItemAction(items_[size_t(down)].id);
  if (action == annotation::ToolbarActionId::None) return;
  // The action runs later, when the panel may already be gone; the guarded pointer turns that case
  // into no call.
  QPointer<CapturePanelWindow> self(this);
  // After this click, as a toolbar click's action is: before any input queued
  // behind it (a slow machine's click on "start" and the next key come together).
  app::runAfterThisClick([self, action] {
    if (self && self->onAction) self->onAction({action});
  });
}

void CapturePanelWindow::editDelayValue() {
  // A second request while the editor is open selects its text again rather than creating another
  // field.
  if (delayEditField_) {
    delayEditField_->setFocus();
    delayEditField_->selectAll();
    return;
  }
  if (onAction) onAction({annotation::ToolbarActionId::DelayEditingBegan});
  // Read after the DelayEditingBegan callback and before the field grabs the keyboard, so it names
  // the widget that should get the keyboard back.
  previousKeyboardGrabber_ = QWidget::keyboardGrabber();
  QPointer<CapturePanelWindow> self(this);
  // The field lies inside the 116 x 44 delay item: 4 free on the left and right (4 + 108 + 4) and
  // 9 above and below (9 + 26 + 9).
  auto* field = new app::VexmoraInlineEditField(
      QRect(4, 9, 108, 26), QString::fromStdString(formatOneDecimal(currentDelaySeconds_)),
      [self](const QString& text) {
        if (self) self->finishDelayEditingWithText(text, true);
      },
      [self] {
        if (self) self->finishDelayEditingWithText(QString(), false);
      },
      this);
  delayEditField_ = field;
  field->show();
  // The panel takes the keyboard only while the delay is edited.
  setFocusPolicy(Qt::StrongFocus);
  activateWindow();
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
  field->grabKeyboard();
}

// The single way out of editing, for accept, cancel and closePanel. It settles the value, removes
// the field, returns the keyboard and reports a change last.
void CapturePanelWindow::finishDelayEditingWithText(const QString& text, bool accept) {
  if (!delayEditField_) return;
  const double old = currentDelaySeconds_;
  bool changed = false;
  if (accept) {
    const auto value = parseDelaySecondsText(text.toStdString());
    if (value) {
      changed = *value != old;
      currentDelaySeconds_ = *value;
    } else {
      // Text that does not parse as a delay keeps the old value, and the editor still closes.
      QApplication::beep();
    }
  }
  app::VexmoraInlineEditField* field = delayEditField_;
  // Cleared before the field is released and hidden, so a callback arriving during that returns at
  // the check on top instead of finishing twice.
  delayEditField_ = nullptr;
  if (QWidget::keyboardGrabber() == field) field->releaseKeyboard();
  field->hide();
  // This function can be running inside the field's own callback, so the field must not be
  // destroyed before control is back in the event loop.
  field->deleteLater();
  setFocusPolicy(Qt::NoFocus);
  setDelaySeconds(currentDelaySeconds_);
  QWidget* previous = previousKeyboardGrabber_.data();
  previousKeyboardGrabber_ = nullptr;
  // A widget hidden in the meantime does not get the grab, as it would take keys nobody can see
  // going there.
  if (previous && previous->isVisible()) {
    previous->window()->activateWindow();
    previous->setFocus(Qt::OtherFocusReason);
    previous->grabKeyboard();
  }
  // Sent after the new value is stored and the keyboard returned, so the handler sees the finished
  // state; nothing in the panel is touched after it.
  if (changed && onAction) onAction({annotation::ToolbarActionId::DelayValueChanged});
}

void CapturePanelWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // Clears the old pixels, which would otherwise show through the translucent body and in its
  // rounded corners.
  p.fillRect(rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPainterPath body;
  body.addRoundedRect(QRectF(rect()), 6, 6);
  p.fillPath(body, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.8f));
  for (long i = 0; i < long(items_.size()); ++i) {
    const QRectF r(capturePanelItemLeft(items_, i), 0, capturePanelItemWidth(items_, i), height());
    QPainterPath highlight;
    highlight.addRoundedRect(r.adjusted(4, 4, -4, -4), 5, 5);
    // A pressed item shows its pressed colour even when it is hovered too.
    if (i == pressedIndex_) {
      p.fillPath(highlight, QColor::fromRgbF(0.08f, 0.3f, 0.78f, 1.0f));
    } else if (i == hoveredIndex_) {
      p.fillPath(highlight, QColor::fromRgbF(1, 1, 1, 0.14f));
    }
    const CapturePanelItem& item = items_[size_t(i)];
    // An icon item with a text is the start item counting down, and the text takes the icon's
    // place.
    if (item.icon.empty() || !item.text.empty()) {
      p.setPen(Qt::white);
      p.setFont(systemFont(13));
      const QString shown = localized(item.text);
      p.drawText(r, Qt::AlignCenter, shown);
      const QRectF needed = p.fontMetrics().boundingRect(r.toAlignedRect(), Qt::AlignCenter, shown);
      const std::string_view name = capturePanelItemName(item.id);
      const QString reported = QStringLiteral("capture-panel/") + QLatin1String(name.data(), qsizetype(name.size()));
      // Reports the needed rectangle beside the allowed one, which leaves 5 free on each side: an
      // item 84 wide allows 74.
      app::reportDrawnText(reported, shown, needed, r.adjusted(kItemTextPadding / 2, 0, -kItemTextPadding / 2, 0));
    } else {
      drawIcon(p, QString::fromStdString(item.icon), r);
    }
  }
}

// Draws an icon by name around the item's centre; a name not listed here draws nothing.
void CapturePanelWindow::drawIcon(QPainter& p, const QString& icon, const QRectF& rect) {
  // The design's icons are y up about the centre; Qt's y grows downwards.
  const double cx = rect.center().x(), cy = rect.center().y();
  auto pt = [&](double dx, double dy) { return QPointF(cx + dx, cy - dy); };
  QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  if (icon == QLatin1String("start")) {
    path.moveTo(pt(-5, -7));
    path.lineTo(pt(-5, 7));
    path.lineTo(pt(8, 0));
    path.closeSubpath();
    // The brush makes the triangle solid; the other path icons are strokes alone.
    p.setBrush(Qt::white);
  } else if (icon == QLatin1String("confirm")) {
    path.moveTo(pt(-7, 0));
    path.lineTo(pt(-2, -5));
    path.lineTo(pt(8, 6));
  } else if (icon == QLatin1String("down")) {
    path.moveTo(pt(0, 7));
    path.lineTo(pt(0, -7));
    path.moveTo(pt(-5, -2));
    path.lineTo(pt(0, -7));
    path.lineTo(pt(5, -2));
  } else if (icon == QLatin1String("right")) {
    path.moveTo(pt(-7, 0));
    path.lineTo(pt(7, 0));
    path.moveTo(pt(2, 5));
    path.lineTo(pt(7, 0));
    path.lineTo(pt(2, -5));
  } else if (icon == QLatin1String("list-pager")) {
    for (int i = 0; i < 3; ++i) {
      // Centres three lines in a height of 14: y is about -4.67, 0 and 4.67.
      const double y = -7 + (i + 0.5) * 14.0 / 3;
      path.moveTo(pt(-7, y));
      path.lineTo(pt(1.05, y));
    }
    for (double shift : {0.0, 4.0}) {
      path.moveTo(pt(2.45 + shift, -3.85));
      path.lineTo(pt(7 + shift, 0));
      path.lineTo(pt(2.45 + shift, 3.85));
    }
  } else if (icon == QLatin1String("automatic") || icon == QLatin1String("manual")) {
    const QString letter = icon == QLatin1String("automatic") ? QStringLiteral("A") : QStringLiteral("M");
    const QFont font = systemFont(15, true);
    const QFontMetricsF m(font);
    // Centres the letter by its metrics: with ascent 14 and descent 4 the baseline lies 5 below
    // the centre. Rounding puts the origin on whole pixels.
    const QPointF origin(std::round(cx - m.horizontalAdvance(letter) / 2),
                         std::round(cy + (m.ascent() - m.descent()) / 2));
    p.setFont(font);
    p.drawText(origin, letter);
    return;
  } else {
    return;
  }
  p.drawPath(path);
}

}  // namespace vex::capture
