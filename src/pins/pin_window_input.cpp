// A pin's keys, wheel and pointer: commands by key, zoom, opacity and corner
// radius by wheel, moving by the window manager (or by the program without
// one), resizing by the 15 pt edge bands, thumbnails by Shift+double-click,
// closing by the middle button.
#include "pins/pin_window.h"

#include "pins/pin_store.h"
#include "platform/coordinate_spaces.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

namespace vex::pins {

namespace {

// The four modifiers the commands look at (Caps Lock, keypad and the like are ignored).
Qt::KeyboardModifiers commandModifiers(Qt::KeyboardModifiers m) {
  return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

}  // namespace

void PinWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closePin();
    return;
  }
  const Qt::KeyboardModifiers m = commandModifiers(event->modifiers());
  const int key = event->key();
  // Ctrl stands for Command here, as everywhere in the program.
  if (m == Qt::ControlModifier && key == Qt::Key_C) {
    copyPinnedImage();
    return;
  }
  if ((m == Qt::ControlModifier || m == (Qt::ControlModifier | Qt::ShiftModifier)) && key == Qt::Key_G) {
    // Layout groups are composed and dissolved through the store's hooks.
    return;
  }
  if (m == Qt::NoModifier && key == Qt::Key_P && !event->isAutoRepeat()) {
    PinStore& store = PinStore::shared();
    if (state_.mousePassthrough || store.hasMousePassthroughPins()) {
      store.restoreAllMousePassthroughPins();
    } else {
      setMousePassthroughEnabled(true);
    }
    return;
  }
  switch (key) {
    case Qt::Key_R:
      rotatePinnedWindowClockwise();
      return;
    case Qt::Key_L:
      rotatePinnedWindowCounterclockwise();
      return;
    case Qt::Key_I:
      // Half a turn, not normalised, the window keeps its size.
      state_.currentRotation += 180;
      updateTransform();
      layoutPinLayers();
      PinStore::shared().persistPinGroups();
      return;
    case Qt::Key_H:
      state_.isMirrored = !state_.isMirrored;
      updateTransform();
      PinStore::shared().persistPinGroups();
      return;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

void PinWindow::wheelEvent(QWheelEvent* event) {
  if (state_.closed) return;
  event->accept();
  if (event->phase() == Qt::ScrollMomentum) return;
  PinStore& store = PinStore::shared();
  if (event->phase() == Qt::ScrollBegin) state_.preciseScrollAccumulator = 0;
  if (event->phase() == Qt::ScrollEnd) {
    state_.preciseScrollAccumulator = 0;
    store.persistPinGroups();
    return;
  }
  const bool precise = !event->pixelDelta().isNull();
  double delta;
  if (precise) {
    delta = event->pixelDelta().y() != 0 ? event->pixelDelta().y() : event->pixelDelta().x();
    state_.preciseScrollAccumulator += delta;
    if (std::abs(state_.preciseScrollAccumulator) < 0.01) return;
    delta = state_.preciseScrollAccumulator;
  } else {
    // One notch of a wheel is one line.
    delta = (event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x()) / 120.0;
  }
  state_.preciseScrollAccumulator = 0;
  const Qt::KeyboardModifiers m = commandModifiers(event->modifiers());
  if (m & Qt::AltModifier) {
    setPinAlpha(wheelAdjustedAlpha(state_.alpha, delta));
    store.persistPinGroups();
    return;
  }
  if (state_.thumbnailActive) return;
  if (m & Qt::ShiftModifier) {
    const QRectF image = imageRectInWidget();
    setCornerRadius(wheelAdjustedCornerRadius(state_.cornerRadius, delta, {image.width(), image.height()}));
    store.persistPinGroups();
    return;
  }
  if (std::abs(delta) < 0.01) return;
  const double factor = wheelZoomFactor(delta, precise);
  const PinRect base = isZoomAnimating() ? state_.targetZoomFrame : frame_;
  queueZoomToFrame(wheelZoomTargetFrame(base, state_.logicalContentSize, factor));
}

void PinWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    closePin();
    return;
  }
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  orderFront(true);
  stopZoomAnimation();
  const QPointF p = event->position();
  resizeHandle_ = state_.thumbnailActive ? 0 : resizeHandleAtPoint(p.x(), height() - p.y(), width(), height());
  pointerStartGlobal_ = event->globalPosition();
  if (resizeHandle_ != 0) {
    gesture_ = Gesture::Resize;
    const PinRect f = frame_;
    resizeContentStart_ = {f.x + 10, 10 - (f.y + f.height), std::max(f.width - 20, 1.0), std::max(f.height - 20, 1.0)};
    resizeLogicalContentStart_ = state_.logicalContentSize;
    state_.borderResizeActive = true;
    update();
    return;
  }
  moveStartFrame_ = frame_;
  // A window manager moves the window itself; without one the program does.
  if (windowManager_ && windowHandle() && windowHandle()->startSystemMove()) {
    gesture_ = Gesture::SystemMove;
    moveSettleTimer_->start();
  } else {
    gesture_ = Gesture::ProgramMove;
  }
}

void PinWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (event->modifiers() & Qt::ShiftModifier) {
    gesture_ = Gesture::None;
    toggleThumbnailAtViewPoint(event->position());
    return;
  }
  if (state_.thumbnailActive) {
    beginThumbnailNameEditing();
    return;
  }
  mousePressEvent(event);
}

void PinWindow::mouseMoveEvent(QMouseEvent* event) {
  // A drag whose release was lost ends at the first motion without buttons.
  if ((gesture_ == Gesture::ProgramMove || gesture_ == Gesture::Resize) && !(event->buttons() & Qt::LeftButton)) {
    endPointerMove();
    return;
  }
  const QPointF global = event->globalPosition();
  if (gesture_ == Gesture::ProgramMove) {
    const QPointF start = platform::qtGlobalToScreenPoint(pointerStartGlobal_);
    const QPointF now = platform::qtGlobalToScreenPoint(global);
    PinRect f = moveStartFrame_;
    f.x += now.x() - start.x();
    f.y += now.y() - start.y();
    applyPinnedFrame(f);
    return;
  }
  if (gesture_ == Gesture::Resize) {
    const QPointF start = platform::qtGlobalToScreenPoint(pointerStartGlobal_);
    const QPointF now = platform::qtGlobalToScreenPoint(global);
    const double dx = now.x() - start.x(), dy = -(now.y() - start.y());
    // Ctrl (Command) frees the aspect ratio.
    const bool keepAspect = !(event->modifiers() & Qt::ControlModifier);
    const PinLayout r = resizedContentRect(resizeContentStart_, resizeHandle_, keepAspect, dx, dy,
                                           kPinMinimumContentSide, kPinMinimumContentSide);
    applyPinnedFrame(PinRect{r.x - 10, -(r.y + r.height) - 10, r.width + 20, r.height + 20});
    if (keepAspect) {
      const double k = meanScaleFactor({resizeContentStart_.width, resizeContentStart_.height}, {r.width, r.height});
      state_.logicalContentSize = {resizeLogicalContentStart_.width * k, resizeLogicalContentStart_.height * k};
    }
    update();
    return;
  }
  if (!state_.thumbnailActive) {
    const QPointF p = event->position();
    const uint32_t handle = resizeHandleAtPoint(p.x(), height() - p.y(), width(), height());
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (handle == 1 || handle == 4) shape = Qt::SizeHorCursor;
    if (handle == 2 || handle == 8) shape = Qt::SizeVerCursor;
    if (handle == 3 || handle == 12) shape = Qt::SizeFDiagCursor;
    if (handle == 6 || handle == 9) shape = Qt::SizeBDiagCursor;
    setCursor(shape);
  }
  QWidget::mouseMoveEvent(event);
}

void PinWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  endPointerMove();
}

void PinWindow::endPointerMove() {
  const Gesture ended = gesture_;
  gesture_ = Gesture::None;
  resizeHandle_ = 0;
  if (state_.borderResizeActive) {
    state_.borderResizeActive = false;
    update();
  }
  if (ended == Gesture::SystemMove) return;  // ends when the configure events settle
  if (ended != Gesture::None) {
    state_.targetZoomFrame = frame_;
    PinStore::shared().persistPinGroups();
  }
}

}  // namespace vex::pins
