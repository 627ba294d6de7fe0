// A pin's keys, wheel and pointer: commands by key, zoom, opacity and corner
// radius by wheel, moving by the window manager (or by the program without
// one), resizing by the 15 pt edge bands, thumbnails by Shift+double-click,
// closing by the middle button.
#include "pins/pin_window.h"

#include "ocr/pin/pin_text_recognition.h"
#include "pins/model/layout_group_resize.h"
#include "pins/pin_store.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/backend/display_backend.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QLineF>
#include <QWindow>

#include <algorithm>

namespace vex::pins {

namespace {

// The four modifiers the commands look at (Caps Lock, keypad and the like are ignored).
Qt::KeyboardModifiers commandModifiers(Qt::KeyboardModifiers m) {
  return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

}  // namespace

std::optional<Qt::CursorShape> resizeCursorShape(uint32_t handle) {
  const bool horizontal = (handle & (1u | 4u)) != 0, vertical = (handle & (2u | 8u)) != 0;
  // Top-left and bottom-right share one diagonal, the other two corners the other.
  if (horizontal && vertical) return (handle == 3 || handle == 12) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  if (horizontal) return Qt::SizeHorCursor;
  if (vertical) return Qt::SizeVerCursor;
  return std::nullopt;
}

bool PinWindow::updateResizeCursorAtWindowPoint(const QPointF& windowPoint) {
  if (!editing_ || !editing_->view) return false;
  const QRectF box = frameRectInWidget();
  const QPointF local = windowPoint - box.topLeft();
  const auto shape =
      resizeCursorShape(resizeHandleAtPoint(local.x(), box.height() - local.y(), box.width(), box.height()));
  if (!shape) return false;
  // The editor's view lies over the pin's content: the cursor is the view's.
  editing_->view->setCursor(*shape);
  return true;
}

void PinWindow::keyPressEvent(QKeyEvent* event) {
  if (editing_) {
    // Every key of a pin being edited belongs to its editor.
    if (editing_->keyDown && editing_->keyDown(*event)) return;
    QWidget::keyPressEvent(event);
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    // Closing deletes the pin's files and an edit made in place lives only in
    // the pin: a held Esc, or a second Esc right after the one that ended the
    // editor, keeps it.
    const bool justEdited = editingEndedClock_.isValid() &&
                            editingEndedClock_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (!event->isAutoRepeat() && !justEdited) closePin();
    return;
  }
  const Qt::KeyboardModifiers m = commandModifiers(event->modifiers());
  const int key = event->key();
  // Ctrl stands for Command here, as everywhere in the program.
  if (m == Qt::ControlModifier && key == Qt::Key_C) {
    // Selected recognised text first, else the pin itself (a text card's
    // caret selection, when there is one).
    if (!selectedOcrText().isEmpty()) {
      textRecognition().copySelectedOcrText();
    } else {
      copyPinnedImage();
    }
    return;
  }
  // Super+F (Control-F of the key mapping) or Ctrl+F, the find key: the history dock's search.
  if ((m == Qt::MetaModifier || m == Qt::ControlModifier) && key == Qt::Key_F) {
    if (const auto& search = PinStore::shared().hooks().showHistorySearch) search();
    return;
  }
  if ((m == Qt::ControlModifier || m == (Qt::ControlModifier | Qt::ShiftModifier)) && key == Qt::Key_G &&
      !event->isAutoRepeat()) {
    if (m & Qt::ShiftModifier) {
      PinStore::shared().ungroupSelectedPins();
    } else {
      PinStore::shared().composeSelectedPins();
    }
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
  if (m == Qt::NoModifier && key == Qt::Key_Space && !event->isAutoRepeat() && isEditableStaticImagePin()) {
    editPinnedImage();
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
  // Alt+wheel, or Super+wheel where the window manager keeps Alt+wheel for
  // itself (openbox switches desktops with it, Xfce zooms the screen).
  if (m & (Qt::AltModifier | Qt::MetaModifier)) {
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
  if (zoomLayoutGroup(factor)) return;
  const PinRect base = isZoomAnimating() ? state_.targetZoomFrame : frame_;
  queueZoomToFrame(wheelZoomTargetFrame(base, state_.logicalContentSize, factor));
}

bool PinWindow::zoomLayoutGroup(double factor) {
  PinStore& store = PinStore::shared();
  if (state_.compositionId.isEmpty() || !store.isPinInLayoutSelection(this) || store.layoutSelectionAnchor() == this)
    return false;
  const auto members = store.layoutGroupPinsOfPin(this);
  if (members.size() < 2) return false;
  auto contentRect = [](PinWindow* p) { return pinContentRectForFrame(p->frame()); };
  PinRect u = contentRect(members.front());
  for (PinWindow* p : members) {
    const PinRect r = contentRect(p);
    if (r.width * factor < kPinMinimumContentSide || r.height * factor < kPinMinimumContentSide) return true;
    const double x0 = std::min(u.x, r.x), y0 = std::min(u.y, r.y);
    u = {x0, y0, std::max(u.maxX(), r.maxX()) - x0, std::max(u.maxY(), r.maxY()) - y0};
  }
  // The group zooms about its centre, at once.
  for (PinWindow* p : members) {
    p->stopZoomAnimation();
    const PinRect r = contentRect(p);
    const PinRect scaled{u.midX() + (r.x - u.midX()) * factor, u.midY() + (r.y - u.midY()) * factor, r.width * factor,
                         r.height * factor};
    // The logical size keeps its own proportions (a free-aspect resize may have set them).
    const PinSize logical = p->state().logicalContentSize;
    p->applyPinnedFrame(pinFrameForContentRect(scaled));
    if (!p->state().thumbnailActive) p->state().logicalContentSize = {logical.width * factor, logical.height * factor};
    p->state().targetZoomFrame = p->frame();
    p->update();
  }
  store.persistPinGroups();
  return true;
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
  // Taken relative to the frame first: stopping an animation gives the window the frame's place.
  const QPointF p = event->position() - frameRectInWidget().topLeft();
  orderFront(true, event->timestamp());
  stopZoomAnimation();
  resizeHandle_ = state_.thumbnailActive ? 0 : resizeHandleAtPoint(p.x(), height() - p.y(), width(), height());
  pointerStartGlobal_ = event->globalPosition();
  PinStore& store = PinStore::shared();
  if (resizeHandle_ != 0) {
    // An edge of a layout group's member resizes the whole group, unless Ctrl
    // (Command) is held or the member was picked out by a double-click.
    const bool member = !state_.compositionId.isEmpty() && store.layoutSelectionAnchor() != this;
    if (member && !(event->modifiers() & Qt::ControlModifier)) store.selectLayoutGroupOfPin(this);
    gesture_ = Gesture::Resize;
    const PinRect f = frame_;
    resizeContentStart_ = {f.x + 10, 10 - (f.y + f.height), std::max(f.width - 20, 1.0), std::max(f.height - 20, 1.0)};
    resizeLogicalContentStart_ = state_.logicalContentSize;
    groupResizeStart_.clear();
    const auto members = store.layoutGroupPinsOfPin(this);
    if (member && store.isPinInLayoutSelection(this) && members.size() > 1) {
      std::vector<PinRect> contents;
      for (PinWindow* other : members) {
        other->stopZoomAnimation();
        contents.push_back(pinContentRectForFrame(other->frame()));
        groupResizeStart_.push_back({other, contents.back(), other->state().logicalContentSize});
      }
      const PinRect bounds = unionOfRects(contents);
      resizeContentStart_ = {bounds.x, -(bounds.y + bounds.height), bounds.width, bounds.height};
    }
    state_.borderResizeActive = true;
    update();
    return;
  }
  if (event->modifiers() & Qt::ControlModifier) {
    commandClickPending_ = true;
    return;
  }
  // A press on recognised text selects text instead of moving the pin; any
  // other press drops the selection.
  if (beginOcrTextSelection(p)) {
    clearTextSelection();
    gesture_ = Gesture::OcrSelect;
    return;
  }
  clearOcrTextSelection();
  // A press on a text card's text sets a caret; elsewhere the pin moves.
  if (beginTextSelectionAtViewPoint(p)) {
    gesture_ = Gesture::TextSelect;
    return;
  }
  clearTextSelection();
  const bool hasGroup = !state_.compositionId.isEmpty();
  const bool alone = !hasGroup || store.layoutSelectionAnchor() == this;
  if (alone) {
    if (!hasGroup && !store.isPinInLayoutSelection(this)) store.clearLayoutSelection();
  } else {
    store.selectLayoutGroupOfPin(this);
  }
  startMove(event->globalPosition());
}

void PinWindow::startMove(const QPointF& globalPosition) {
  PinStore& store = PinStore::shared();
  pointerStartGlobal_ = globalPosition;
  moveStartFrame_ = frame_;
  const auto members = store.layoutGroupPinsOfPin(this);
  if (members.size() > 1 && store.isPinInLayoutSelection(this) && store.layoutSelectionAnchor() != this) {
    // The whole layout group follows the pointer.
    groupMoveStart_.clear();
    for (PinWindow* member : members) {
      member->stopZoomAnimation();
      groupMoveStart_.emplace_back(member, member->frame());
    }
    gesture_ = Gesture::GroupMove;
    return;
  }
  // A window manager moves the window itself; without one the program does.
  // A Shift press may be the first half of the thumbnail's double-click: a
  // move the manager ran would end with its own idea of the frame and undo the
  // fold, so the program moves the pin then. A button already let go (a quick
  // flick, or a program slow to see the press) would leave the manager moving
  // the pin with no button held: the program follows the queued motion then.
  // The manager is told where the press was, not where the pointer is now:
  // on a busy machine the pointer has moved on before the press is seen, and
  // the pin would stay behind it by that distance.
  // Once the pin hands its pointer grab over, neither the motion nor the
  // release need reach it (the manager may take the pointer late, or not
  // before the release): the button is followed from the root window.
  const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  const platform::PinWindowControl& server = platform::displayBackend().pinWindowControl();
  systemMoveHold_.reset();
  if (windowManager_ && !shift && windowHandle()) {
    auto hold = server.followPrimaryButtonHold(windowHandle(), globalPosition,
                                               [this](const platform::PrimaryButtonRelease& release) {
                                                 endWindowManagerMove(release);
                                               });
    if (hold && server.startWindowManagerMove(windowHandle(), globalPosition)) {
      systemMoveHold_ = std::move(hold);
      gesture_ = Gesture::SystemMove;
      moveSettleTimer_->start();
      return;
    }
  }
  gesture_ = Gesture::ProgramMove;
}

void PinWindow::toggleLayoutSelectionUnit() {
  PinStore& store = PinStore::shared();
  if (state_.pinGroupName != store.currentPinGroupName) return;
  store.setLayoutSelectionAnchor(nullptr);
  std::vector<PinWindow*> unit = store.layoutGroupPinsOfPin(this);
  if (unit.empty()) unit = {this};
  std::vector<PinWindow*> selection = store.layoutSelection();
  const bool allSelected = std::all_of(unit.begin(), unit.end(), [&store](PinWindow* p) {
    return store.isPinInLayoutSelection(p);
  });
  if (allSelected) {
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [&unit](PinWindow* p) { return std::find(unit.begin(), unit.end(), p) != unit.end(); }),
                    selection.end());
  } else {
    for (PinWindow* p : unit) {
      if (std::find(selection.begin(), selection.end(), p) == selection.end()) selection.push_back(p);
    }
  }
  store.setLayoutSelection(selection);
}

void PinWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (event->modifiers() & Qt::ShiftModifier) {
    gesture_ = Gesture::None;
    if (editing_) return;
    toggleThumbnailAtViewPoint(event->position() - frameRectInWidget().topLeft());
    return;
  }
  if (state_.thumbnailActive) {
    beginThumbnailNameEditing();
    return;
  }
  PinStore& store = PinStore::shared();
  const QRectF box = frameRectInWidget();
  const QPointF local = event->position() - box.topLeft();
  if (!state_.compositionId.isEmpty() &&
      resizeHandleAtPoint(local.x(), box.height() - local.y(), box.width(), box.height()) == 0) {
    // A double-click makes this member the anchor: it alone moves and resizes.
    commandClickPending_ = false;
    clearOcrTextSelection();
    clearTextSelection();
    store.selectLayoutGroupOfPin(this);
    if (store.isPinInLayoutSelection(this)) store.setLayoutSelectionAnchor(this);
    return;
  }
  mousePressEvent(event);
}

void PinWindow::mouseMoveEvent(QMouseEvent* event) {
  // Motion the pin still sees is motion the window manager has not; the
  // button's hold, followed from the root window, tells it all the same.
  if (gesture_ == Gesture::SystemMove) return;
  if (gesture_ == Gesture::TextSelect) {
    if (event->buttons() & Qt::LeftButton) {
      updateTextSelectionAtViewPoint(event->position());
    } else {
      gesture_ = Gesture::None;
      endTextSelection();
    }
    return;
  }
  if (gesture_ == Gesture::OcrSelect) {
    if (event->buttons() & Qt::LeftButton) {
      updateOcrTextSelection(event->position());
    } else {
      // The release was lost: the selection ends where it is.
      gesture_ = Gesture::None;
      endOcrTextSelection();
    }
    return;
  }
  // A drag whose release was lost ends at the first motion without buttons.
  if ((gesture_ == Gesture::ProgramMove || gesture_ == Gesture::Resize || gesture_ == Gesture::GroupMove ||
       commandClickPending_) &&
      !(event->buttons() & Qt::LeftButton)) {
    commandClickPending_ = false;
    endPointerMove();
    return;
  }
  const QPointF global = event->globalPosition();
  if (commandClickPending_) {
    if (QLineF(global, pointerStartGlobal_).length() < 3) return;
    // Moved 3 pt or more: a drag after all, selecting text where it started on text.
    commandClickPending_ = false;
    const QPointF start = mapFromGlobal(pointerStartGlobal_);
    if (beginOcrTextSelection(start)) {
      clearTextSelection();
      gesture_ = Gesture::OcrSelect;
      updateOcrTextSelection(event->position());
      return;
    }
    if (beginTextSelectionAtViewPoint(start)) {
      gesture_ = Gesture::TextSelect;
      updateTextSelectionAtViewPoint(event->position());
      return;
    }
    clearOcrTextSelection();
    clearTextSelection();
    startMove(pointerStartGlobal_);
  }
  if (gesture_ == Gesture::GroupMove) {
    const QPointF start = platform::qtGlobalToScreenPoint(pointerStartGlobal_);
    const QPointF now = platform::qtGlobalToScreenPoint(global);
    for (auto& [member, from] : groupMoveStart_) {
      if (!member) continue;
      member->applyPinnedFrame(PinRect{from.x + now.x() - start.x(), from.y + now.y() - start.y(), from.width,
                                       from.height});
    }
    return;
  }
  if (gesture_ == Gesture::ProgramMove) {
    applyPinnedFrame(moveStartFrameFollowing(global));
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
    if (groupResizeStart_.size() > 1) {
      resizeLayoutGroup(r, keepAspect);
      update();
      return;
    }
    applyPinnedFrame(PinRect{r.x - 10, -(r.y + r.height) - 10, r.width + 20, r.height + 20});
    if (keepAspect) {
      const double k = meanScaleFactor({resizeContentStart_.width, resizeContentStart_.height}, {r.width, r.height});
      state_.logicalContentSize = {resizeLogicalContentStart_.width * k, resizeLogicalContentStart_.height * k};
    }
    update();
    return;
  }
  if (!state_.thumbnailActive) {
    const QRectF box = frameRectInWidget();
    const QPointF p = event->position();
    const QPointF local = p - box.topLeft();
    const uint32_t handle = resizeHandleAtPoint(local.x(), box.height() - local.y(), box.width(), box.height());
    Qt::CursorShape shape = resizeCursorShape(handle).value_or(Qt::ArrowCursor);
    if (handle == 0 && (pointOverRecognisedText(p) || textCaretAtViewPoint(p, false))) shape = Qt::IBeamCursor;
    setCursor(shape);
  }
  QWidget::mouseMoveEvent(event);
}

void PinWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  if (commandClickPending_) {
    commandClickPending_ = false;
    toggleLayoutSelectionUnit();
    return;
  }
  if (gesture_ == Gesture::OcrSelect) {
    gesture_ = Gesture::None;
    endOcrTextSelection();
    return;
  }
  if (gesture_ == Gesture::TextSelect) {
    gesture_ = Gesture::None;
    endTextSelection();
    return;
  }
  if (gesture_ == Gesture::SystemMove) {
    systemMoveHold_.reset();
    finishMoveTheWindowManagerMissed(event->globalPosition());
    return;
  }
  endPointerMove();
}

void PinWindow::finishMoveTheWindowManagerMissed(const QPointF& releaseGlobal) {
  // The release reached the pin, so the window manager never held the
  // pointer for its move: it let go before the manager took over. Its move
  // is called off and the pin goes where the drag ended.
  gesture_ = Gesture::None;
  moveSettleTimer_->stop();
  platform::displayBackend().pinWindowControl().cancelWindowManagerMove(windowHandle());
  applyPinnedFrame(moveStartFrameFollowing(releaseGlobal));
  state_.targetZoomFrame = frame_;
  PinStore::shared().persistPinGroups();
}

void PinWindow::endWindowManagerMove(const platform::PrimaryButtonRelease& release) {
  if (gesture_ != Gesture::SystemMove) return;
  gesture_ = Gesture::None;
  syncFrameWithWindowSystem();
  // Moved by the manager: its configure events tell the rest.
  if (!(frame_ == moveStartFrame_)) return;
  // The manager has not moved the pin and the button is up. Either it took
  // the pointer only once a quick drag had moved on and saw no motion after
  // that (a flick on a busy machine), or the button went up before it took
  // the pointer, outside the pin, and it waits for a release that came
  // already. Its move is called off; after a drag the pin goes where the
  // pointer was let go, after a click it stays.
  if (release.movedWhileHeld) {
    finishMoveTheWindowManagerMissed(release.global);
  } else {
    moveSettleTimer_->stop();
    platform::displayBackend().pinWindowControl().cancelWindowManagerMove(windowHandle());
  }
}

PinRect PinWindow::moveStartFrameFollowing(const QPointF& global) const {
  const QPointF start = platform::qtGlobalToScreenPoint(pointerStartGlobal_);
  const QPointF now = platform::qtGlobalToScreenPoint(global);
  PinRect f = moveStartFrame_;
  f.x += now.x() - start.x();
  f.y += now.y() - start.y();
  return f;
}

void PinWindow::resizeLayoutGroup(const PinLayout& r, bool keepAspect) {
  const PinLayout& start = resizeContentStart_;
  const double sx = r.width / start.width, sy = r.height / start.height;
  std::vector<PinRect> contents;
  for (const GroupResizeMember& m : groupResizeStart_) contents.push_back(m.content);
  const PinRect bounds{start.x, -(start.y + start.height), start.width, start.height};
  // A movement that would make any member too small is ignored.
  const auto resized = resizedLayoutGroupContents(contents, bounds, resizeHandle_, sx, sy, kPinMinimumContentSide);
  if (!resized) return;
  for (std::size_t i = 0; i < groupResizeStart_.size(); ++i) {
    PinWindow* p = groupResizeStart_[i].pin.data();
    if (!p || p->isClosed()) continue;
    p->applyPinnedFrame(pinFrameForContentRect((*resized)[i]));
    if (keepAspect && !p->state().thumbnailActive) {
      const PinSize& size = groupResizeStart_[i].logicalContentSize;
      p->state().logicalContentSize = {size.width * sx, size.height * sy};
    }
    p->update();
  }
}

void PinWindow::endPointerMove() {
  const Gesture ended = gesture_;
  gesture_ = Gesture::None;
  if (ended == Gesture::Resize) {
    for (GroupResizeMember& m : groupResizeStart_) {
      if (m.pin) m.pin->state().targetZoomFrame = m.pin->frame();
    }
  }
  groupResizeStart_.clear();
  if (ended == Gesture::GroupMove) {
    for (auto& [member, from] : groupMoveStart_) {
      if (member) member->state().targetZoomFrame = member->frame();
    }
    groupMoveStart_.clear();
  }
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
