/*
 * Turns mouse, wheel and paint events on a strip of buttons into highlights, delayed tips and
 * calls to the owning toolbar window. Points are mapped to item indices, and hover, press,
 * mouse-down and tip state are stored as indices, with -1 for none. Those indices refer to the
 * current action list, so a caller that replaces the list follows with resetInteraction. Enabled
 * state, icon variants and the active action are asked of the parent window when needed, with
 * plain fallbacks when there is no parent.
 */
#include "toolbar/toolbar_view.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

#include "app/text/localized_text.h"
#include "app/click_action_delivery.h"
#include "toolbar/toolbar_geometry.h"
#include "toolbar/toolbar_icons.h"
#include "toolbar/toolbar_tip_window.h"
#include "toolbar/toolbar_visible_items.h"
#include "toolbar/toolbar_window.h"

namespace vex::toolbar {

namespace {

using A = ToolbarActionId;

// A string_view need not end in a null character, so the length is passed along.
QString latin(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// macOS event phases, which the capture's scroll handling speaks.
constexpr unsigned kPhaseBegan = 1, kPhaseChanged = 4, kPhaseEnded = 8;

bool isScrollable(ToolbarActionId a) {
  switch (a) {
    case A::Badge: case A::Arrow: case A::Line: case A::Brush: case A::Mosaic: case A::Frame:
    case A::Eraser: case A::Text: case A::Sticker: case A::Watermark: return true;
    default: return false;
  }
}
// Mosaic and Eraser accept a plain wheel turn but not one with Alt held.
bool isOptionScrollable(ToolbarActionId a) { return isScrollable(a) && a != A::Mosaic && a != A::Eraser; }

}  // namespace

ToolbarView::ToolbarView(ToolbarWindow* parentWindow, QWidget* parent)
    : QWidget(parent), parentWindow_(parentWindow), actions_(visibleToolbarItems(false)) {
  // Without tracking, Qt sends moves only while a button is held, and hover and tips would not
  // follow the pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  tipTimer_.setSingleShot(true);
  tipTimer_.setInterval(kTipDelayMs);
  QObject::connect(&tipTimer_, &QTimer::timeout, this, [this] { showScheduledTip(); });
}

ToolbarView::~ToolbarView() { teardownTip(); }

void ToolbarView::setActions(std::vector<ToolbarAction> actions) {
  actions_ = std::move(actions);
  update();
}

QRectF ToolbarView::itemRectAtIndex(int index) const {
  return toolbarItemRect(index, int(actions_.size()), size(), parentWindow_ && parentWindow_->usesVerticalLayout());
}

int ToolbarView::itemIndexAtPoint(const QPointF& point) const {
  return toolbarItemIndexAtPoint(point, int(actions_.size()), size(),
                                 parentWindow_ && parentWindow_->usesVerticalLayout());
}

// An index outside the list counts as disabled, so callers can pass the result of a missed hit
// test straight in.
bool ToolbarView::isItemEnabledAtIndex(int index) const {
  if (index < 0 || index >= int(actions_.size())) return false;
  return parentWindow_ ? parentWindow_->isActionEnabled(actions_[index].action) : true;
}

// A Frame button that is neither a spotlight nor an ellipse falls through to the icon in the
// action table, as does any item when there is no parent.
QString ToolbarView::iconIdentifierAtIndex(int index) const {
  if (index < 0 || index >= int(actions_.size())) return {};
  const ToolbarActionId action = actions_[index].action;
  const QString icon = latin(actions_[index].icon);
  if (!parentWindow_) return icon;
  if (action == A::Pin && parentWindow_->pinCommitMode()) return QStringLiteral("confirm");
  if (action == A::Frame) {
    if (parentWindow_->frameShapeSpotlight())
      return parentWindow_->spotlightShapeEllipse() ? QStringLiteral("spotlight") : QStringLiteral("spotlight-rect");
    if (parentWindow_->frameShapeEllipse()) return QStringLiteral("ellipse");
  }
  return icon;
}

void ToolbarView::setHoveredItemIndex(int index) {
  if (hoveredIndex_ == index) return;
  hoveredIndex_ = index;
  update();
}

void ToolbarView::resetInteraction() {
  hoveredIndex_ = pressedIndex_ = mouseDownIndex_ = -1;
  update();
}

// Clears only the states that name this index, so disabling one button leaves a hover or press on
// another alone. It does not repaint; setActionEnabled does that once after its loop.
void ToolbarView::forgetItemIndex(int index) {
  if (index < 0) return;
  if (hoveredIndex_ == index) hoveredIndex_ = -1;
  if (pressedIndex_ == index) pressedIndex_ = -1;
  if (mouseDownIndex_ == index) mouseDownIndex_ = -1;
}

// Works for disabled items too: a disabled Watermark button explains where to turn the feature on
// instead of giving its label.
QString ToolbarView::toolTipTextForItemIndex(int index) const {
  if (index < 0 || index >= int(actions_.size())) return {};
  const ToolbarActionId action = actions_[index].action;
  if (action == A::Watermark && !isItemEnabledAtIndex(index))
    return app::localizedText(QStringLiteral("请在设置面板中开启水印功能"));
  if (action == A::Pin && parentWindow_ && parentWindow_->pinCommitMode())
    return app::localizedText(QStringLiteral("完成"));
  return app::localizedText(latin(actions_[index].label));
}

// Moves within one button return early, so they do not restart the delay. hideTip resets
// tipItemIndex_, which is why the new index is stored after it. Example: after a press on item 2,
// moves over 2 show nothing; moving to 3 lifts the suppression and starts the timer, and going
// back to 2 then starts it again.
void ToolbarView::scheduleTipForItemIndex(int index) {
  if (index != tipSuppressedIndex_) tipSuppressedIndex_ = -1;
  if (index == tipItemIndex_) return;
  hideTip();
  if (index < 0 || index == tipSuppressedIndex_) return;
  tipItemIndex_ = index;
  tipTimer_.start();
}

// Runs after the delay, when the window may already be hidden, so visibility is tested here and
// not when the tip is scheduled. On success tipItemIndex_ stays set, which keeps further moves
// over the same button from starting over.
void ToolbarView::showScheduledTip() {
  const QString text = toolTipTextForItemIndex(tipItemIndex_);
  QWidget* top = window();
  if (text.isEmpty() || !top || !top->isVisible()) {
    hideTip();
    return;
  }
  if (!tipWindow_) tipWindow_ = new ToolbarTipWindow();
  QRectF item = itemRectAtIndex(tipItemIndex_);
  // Under the toolbar's last row (or over its first), never over other buttons.
  if (parentWindow_ && !parentWindow_->usesVerticalLayout()) item = QRectF(item.x(), 0, item.width(), height());
  tipWindow_->showTipText(text, QRectF(mapToGlobal(item.topLeft()), item.size()), parentWindow_ ? parentWindow_->openPanelFrames() : std::vector<QRectF>{});
}

void ToolbarView::hideTip() {
  tipTimer_.stop();
  tipItemIndex_ = -1;
  if (tipWindow_) tipWindow_->hide();
}

// The bubble has no parent widget, so Qt does not delete it along with the view. The toolbar
// window calls this on close and on destruction, and the view's destructor calls it again; the
// null check makes the repeats harmless.
void ToolbarView::teardownTip() {
  hideTip();
  if (tipWindow_) {
    tipWindow_->close();
    delete tipWindow_.data();
  }
  tipWindow_ = nullptr;
}

void ToolbarView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath strip;
  strip.addRoundedRect(QRectF(rect()), 6, 6);
  p.fillPath(strip, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.8f));
  const ToolbarActionId active = parentWindow_ ? parentWindow_->activeAction() : A::None;
  const ToolbarIconState state = parentWindow_ ? parentWindow_->iconState() : ToolbarIconState{};
  for (int i = 0; i < int(actions_.size()); ++i) {
    const QRectF item = itemRectAtIndex(i);
    const bool enabled = isItemEnabledAtIndex(i);
    // A disabled item gets no highlight, even while it is the active action or under the pointer.
    const bool isActive = enabled && active != A::None && actions_[i].action == active;
    const bool hovered = enabled && i == hoveredIndex_;
    const bool pressed = enabled && i == pressedIndex_;
    // A default QColor is invalid, which stands for no highlight. Pressed wins over active, and
    // active over a plain hover; an active item under the pointer has a shade of its own.
    QColor highlight;
    if (pressed) highlight = QColor::fromRgbF(0.08f, 0.30f, 0.78f, 1.0f);
    else if (hovered && isActive) highlight = QColor::fromRgbF(0.18f, 0.50f, 1.00f, 0.98f);
    else if (isActive) highlight = QColor::fromRgbF(0.12f, 0.42f, 0.95f, 0.95f);
    else if (hovered) highlight = QColor::fromRgbF(1, 1, 1, 0.14f);
    if (highlight.isValid()) {
      QPainterPath back;
      back.addRoundedRect(item.adjusted(4, 4, -4, -4), 5, 5);
      p.fillPath(back, highlight);
    }
    const QRectF icon(item.center() - QPointF(9, 9), QSizeF(18, 18));
    drawToolbarIcon(p, iconIdentifierAtIndex(i).toStdString(), icon, enabled && (pressed || hovered || isActive),
                    enabled, -1, false, state);
  }
}

// Highlight and hand cursor are for enabled items only, but the tip is scheduled for disabled ones
// as well, or the Watermark explanation would not appear.
void ToolbarView::pointerMovedTo(const QPointF& point) {
  const int index = itemIndexAtPoint(point);
  const bool enabled = isItemEnabledAtIndex(index);
  setHoveredItemIndex(enabled ? index : -1);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  scheduleTipForItemIndex(index);
}

void ToolbarView::mousePressEvent(QMouseEvent* event) {
  hideTip();
  const int index = itemIndexAtPoint(event->position());
  tipSuppressedIndex_ = index;
  mouseDownIndex_ = isItemEnabledAtIndex(index) ? index : -1;
  pressedIndex_ = mouseDownIndex_;
  if (mouseDownIndex_ != -1) update();
  event->accept();
}

void ToolbarView::mouseMoveEvent(QMouseEvent* event) {
  // While the left button is held, hover and tips stand still and only the press highlight
  // changes. Dragging off the button clears it and dragging back restores it, because
  // mouseDownIndex_ is kept until release.
  if (event->buttons() & Qt::LeftButton) {
    const int index = itemIndexAtPoint(event->position());
    const int pressed = (mouseDownIndex_ != -1 && index == mouseDownIndex_ && isItemEnabledAtIndex(index)) ? index : -1;
    if (pressed != pressedIndex_) {
      pressedIndex_ = pressed;
      update();
    }
    return;
  }
  pointerMovedTo(event->position());
}

void ToolbarView::mouseReleaseEvent(QMouseEvent* event) {
  const int index = itemIndexAtPoint(event->position());
  // Copied before the reset, since the press state is cleared on every release, whether or not it
  // counts as a click. A click needs the release on the same item as the press, with that item
  // still enabled.
  const int downIndex = mouseDownIndex_;
  mouseDownIndex_ = pressedIndex_ = -1;
  update();
  if (downIndex < 0 || index != downIndex || index >= int(actions_.size()) || !isItemEnabledAtIndex(index)) return;
  if (!parentWindow_ || !parentWindow_->onAction) return;
  // The callback and command are copied and the view is not captured, so the delayed call still
  // works if the toolbar has been closed by then.
  auto callback = parentWindow_->onAction;
  const ToolbarCommand command{actions_[index].action};
  app::runAfterThisClick([callback, command] { callback(command); });
}

void ToolbarView::leaveEvent(QEvent*) {
  setHoveredItemIndex(-1);
  hideTip();
}

bool ToolbarView::event(QEvent* event) {
  // The bubble is the tip; Qt's own tool tip would show the same text twice.
  if (event->type() == QEvent::ToolTip) return true;
  // A strip that appears under a resting pointer gets an Enter but no move, so the position is
  // read from the cursor.
  if (event->type() == QEvent::Enter) {
    pointerMovedTo(mapFromGlobal(QCursor::pos()));
  }
  return QWidget::event(event);
}

void ToolbarView::wheelEvent(QWheelEvent* event) {
  const int index = itemIndexAtPoint(event->position());
  if (index < 0) {
    event->ignore();
    return;
  }
  const ToolbarActionId id = actions_[index].action;
  const bool option = event->modifiers() & Qt::AltModifier;
  // Ignored turns pass on to the parent widget. Those over a scrollable item are accepted even if
  // nothing is reported below.
  if (option ? !isOptionScrollable(id) : !isScrollable(id)) {
    event->ignore();
    return;
  }
  event->accept();
  // Devices that report pixels are used as they are. Others report angles, 120 to a wheel notch,
  // so 240 becomes 2.0.
  const bool precise = !event->pixelDelta().isNull();
  // Alt turns a vertical wheel into a horizontal one in Qt; either axis counts.
  double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
  if (std::abs(delta) < 0.0001)
    delta = precise ? event->pixelDelta().x() : event->angleDelta().x() / 120.0;
  if (!parentWindow_ || !parentWindow_->onStrokeSizeScroll) return;
  // Momentum events follow after the fingers have lifted; dropping them stops the size from
  // drifting on.
  if (event->phase() == Qt::ScrollMomentum) return;
  unsigned phase = 0;
  switch (event->phase()) {
    case Qt::ScrollBegin: phase = kPhaseBegan; break;
    case Qt::ScrollUpdate: phase = kPhaseChanged; break;
    case Qt::ScrollEnd: phase = kPhaseEnded; break;
    default: phase = 0; break;
  }
  // The end of a gesture is reported even without movement, so the receiver can finish it. Other
  // phases need a non-zero delta, and a wheel without phases reports 0.
  if (phase == kPhaseEnded) {
    parentWindow_->onStrokeSizeScroll(id, precise, phase, option, 0);
  } else if (std::abs(delta) >= 0.0001) {
    parentWindow_->onStrokeSizeScroll(id, precise, phase, option, delta);
  }
}

}  // namespace vex::toolbar
