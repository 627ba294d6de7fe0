// The pin's zoom animation (an exponential approach at the display's rate),
// thumbnail mode (a 52 x 52 pixel crop around the clicked pixel with a name)
// and the name panel.
#include "pins/pin_window.h"

#include "pins/model/pin_names.h"
#include "pins/pin_store.h"
#include "platform/screen/coordinate_spaces.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace vex::pins {

namespace {

// The name field: Return and losing focus accept, Esc cancels.
class ThumbnailNameField final : public QLineEdit {
 public:
  // Has no parent widget, so it is a window of its own and the pin must delete it. The callback
  // receives true to accept the text and false to cancel.
  ThumbnailNameField(const QString& text, std::function<void(bool)> done)
      : QLineEdit(text, nullptr), done_(std::move(done)) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(220, 22);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      finish(false);
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      finish(true);
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    // A focus loss that arrives when the field is already hidden reports nothing.
    if (isVisible()) finish(true);
  }

 private:
  void finish(bool accept) {
    // Reports one result only: Esc followed by a loss of focus stays a cancel.
    if (finished_) return;
    finished_ = true;
    // The local copy keeps the callback alive even if the call leads to this field's destruction.
    auto done = done_;
    done(accept);
  }
  std::function<void(bool)> done_;
  bool finished_ = false;
};

}  // namespace

bool PinWindow::isZoomAnimating() const { return zoomTimer_ && zoomTimer_->isActive(); }

// Sets a new target and starts the timer if it is idle. During a run only the target, the logical
// size and perhaps the stage change, and the next step heads for the new target from the frame
// reached so far.
void PinWindow::queueZoomToFrame(const PinRect& f) {
  // Taken from the requested frame, before pixel alignment rounds it.
  state_.logicalContentSize = logicalContentSizeForFrame(f);
  state_.targetZoomFrame = pixelAlignedFrame(f);
  // The stage holds the frame now and the target: one window geometry for the
  // whole animation (grown only when a later target lies outside it).
  const QRectF target = platform::screenRectToQtGlobal(
      QRectF(state_.targetZoomFrame.x, state_.targetZoomFrame.y, state_.targetZoomFrame.width,
             state_.targetZoomFrame.height));
  const QRect stage = (zoomStage_ ? *zoomStage_ : frameGeometryInQt()).united(target.toAlignedRect());
  if (zoomStage_ != stage) {
    zoomStage_ = stage;
    applyingFrame_ = true;
    setGeometry(stage);
    applyingFrame_ = false;
    layoutPinLayers();
  }
  // The clock is not restarted during a run, so the next step still measures its time from the
  // previous one.
  if (isZoomAnimating()) return;
  zoomClock_.start();
  state_.lastZoomAnimationTime = 0;
  QScreen* screen = this->screen() ? this->screen() : screenContainingRectCentre(frame_);
  const double interval = zoomAnimationInterval(screen ? screen->refreshRate() : 60);
  // Timers take whole milliseconds: an interval of 1/60 s becomes 17. The minimum of 1 avoids a
  // zero interval, which would fire on every pass of the event loop.
  zoomTimer_->start(std::max(1, int(std::lround(interval * 1000))));
  update();
}

// Moves the frame one step by the time that really passed, so a late tick takes a step for the
// longer time. Once close enough it lands exactly on the target and stops.
void PinWindow::stepZoomAnimation() {
  if (!isVisible()) {
    stopZoomAnimation();
    return;
  }
  if (frameIsCloseToFrame(frame_, state_.targetZoomFrame)) {
    // Kept aside because stopZoomAnimation() recomputes the logical size from the pixel-aligned
    // frame; the requested value is put back afterwards.
    const PinSize logical = state_.logicalContentSize;
    applyPinnedFrame(state_.targetZoomFrame, true);
    stopZoomAnimation();
    state_.logicalContentSize = logical;
    update();
    return;
  }
  const double now = zoomClock_.nsecsElapsed() / 1e9;
  const double dt = now - state_.lastZoomAnimationTime;
  state_.lastZoomAnimationTime = now;
  if (dt <= 0) return;
  const PinSize logical = state_.logicalContentSize;
  applyPinnedFrame(zoomAnimationStep(frame_, state_.targetZoomFrame, dt), false);
  state_.logicalContentSize = logical;
}

void PinWindow::stopZoomAnimation() {
  // Read before the timer stops, since isZoomAnimating() is false from then on.
  const bool wasRunning = isZoomAnimating();
  if (zoomTimer_) zoomTimer_->stop();
  state_.lastZoomAnimationTime = 0;
  // The rest of the way is dropped: the pin stays at the frame it has reached.
  state_.targetZoomFrame = frame_;
  if (zoomStage_) {
    // Back to a window of the frame's own size.
    zoomStage_.reset();
    setWidgetGeometryFromFrame();
    layoutPinLayers();
  }
  // Callers also use this when nothing is running; only an actual run updates the logical size and
  // saves the pin groups.
  if (wasRunning) {
    state_.logicalContentSize = logicalContentSizeForFrame(frame_);
    update();
    PinStore::shared().persistPinGroups();
  }
}

bool PinWindow::scaleBadgeShown() const {
  const QRectF box = frameRectInWidget();
  return scaleBadgeVisible(isZoomAnimating() || state_.borderResizeActive, {box.width(), box.height()});
}

QString PinWindow::scaleBadgeDisplayText() const {
  const QRectF image = imageRectInWidget();
  PinSize layer{image.width(), image.height()};
  // The rectangle is the picture as turned; swapping gives the sides of the unrotated layer.
  if (isQuarterTurnRotation()) std::swap(layer.width, layer.height);
  const ScaleBadgeLook look =
      scaleBadgeLook(layer, state_.originalImageSize, state_.logicalContentSize, isQuarterTurnRotation(),
                     isZoomAnimating() || state_.borderResizeActive,
                     {frameRectInWidget().width(), frameRectInWidget().height()});
  return QString::fromStdString(look.text);
}

// Returns true when the mode changed. A point outside the picture returns false, but by then the
// zoom, both selections and any name editing have already been ended.
bool PinWindow::toggleThumbnailAtViewPoint(const QPointF& p) {
  if (image_.isNull() || editing_) return false;
  // Ended first so that the frame saved below is a settled one, not a target still being
  // approached.
  stopZoomAnimation();
  clearOcrTextSelection();
  clearTextSelection();
  commitThumbnailNameEditing(true);
  if (state_.thumbnailActive) {
    restoreFromThumbnail();
    return true;
  }
  // The point in image pixels through the rotation and mirroring, origin at the lower left.
  const QRectF image = imageRectInWidget();
  QPointF local = p - image.center();
  const double radians = -state_.currentRotation * M_PI / 180.0;
  // Turns the point back by the pin's rotation. At 90 degrees, (0, 50) below the centre becomes
  // (50, 0) in the layer. Mirroring is undone after this, the reverse of the drawing order.
  local = QPointF(local.x() * std::cos(radians) - local.y() * std::sin(radians),
                  local.x() * std::sin(radians) + local.y() * std::cos(radians));
  if (state_.isMirrored) local.setX(-local.x());
  PinSize layer{image.width(), image.height()};
  if (isQuarterTurnRotation()) std::swap(layer.width, layer.height);
  const double u = (local.x() + layer.width / 2) / layer.width;
  const double v = (local.y() + layer.height / 2) / layer.height;
  // Written as a negated test so that NaN, as from 0 / 0 with an empty layer, is refused too.
  if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return false;
  // v runs downwards and image rows are counted from the bottom: u = v = 0.25 in a 400 x 200 image
  // gives (100, 150).
  const double ix = u * image_.width(), iy = (1 - v) * image_.height();
  const QPointF screenPoint = platform::qtGlobalToScreenPoint(mapToGlobal(p));

  const ThumbnailPlacement placement =
      thumbnailPlacement(ix, iy, image_.width(), image_.height(), {screenPoint.x(), screenPoint.y()});
  // Saved before both are overwritten below; restoreFromThumbnail() puts them back.
  state_.thumbnailSnapshotFrame = frame_;
  state_.thumbnailSnapshotLogicalContentSize = state_.logicalContentSize;
  state_.thumbnailCrop = placement.crop;
  state_.thumbnailDefaultName =
      QString::fromStdString(thumbnailDefaultName(double(QDateTime::currentMSecsSinceEpoch())));
  state_.thumbnailName = state_.thumbnailDefaultName;
  state_.thumbnailActive = true;
  state_.logicalContentSize = {placement.crop.width, placement.crop.height};
  frame_ = pixelAlignedFrame(placement.frame);
  setWidgetGeometryFromFrame();
  updateTransform();
  layoutPinLayers();
  // Comes last: it needs thumbnailActive set and places the field by the window's new geometry.
  beginThumbnailNameEditing();
  return true;
}

void PinWindow::restoreFromThumbnail() {
  // Drops text still being typed; toggleThumbnailAtViewPoint() has already accepted it before
  // coming here.
  commitThumbnailNameEditing(false);
  if (!state_.thumbnailActive) return;
  state_.thumbnailActive = false;
  state_.logicalContentSize = state_.thumbnailSnapshotLogicalContentSize;
  applyPinnedFrame(state_.thumbnailSnapshotFrame);
  updateTransform();
  layoutPinLayers();
}

void PinWindow::moveThumbnailNamePanel() {
  if (!thumbnailNameField_ || !state_.thumbnailActive) return;
  // Centred under the crop, over the name strip at the window's bottom.
  const QRect g = geometry();
  // 110 is half the field's width and 22 its height. QRect's bottom() is the last row inside,
  // hence the + 1: a window 52 high at y = 100 has bottom 151, so the field starts at 130 and ends
  // on row 151.
  thumbnailNameField_->move(g.center().x() - 110, g.bottom() + 1 - 22);
}

QWidget* PinWindow::thumbnailNamePanel() const { return thumbnailNameField_.data(); }

void PinWindow::beginThumbnailNameEditing() {
  if (!state_.thumbnailActive) return;
  // An open field is brought forward again instead of making a second one.
  if (thumbnailNameField_) {
    thumbnailNameField_->show();
    thumbnailNameField_->raise();
    thumbnailNameField_->activateWindow();
    thumbnailNameField_->setFocus();
    thumbnailNameField_->selectAll();
    return;
  }
  QPointer<PinWindow> self(this);
  auto* field = new ThumbnailNameField(state_.thumbnailName, [self](bool accept) {
    // Queued so the field is not hidden and released from inside its own key or focus handler. The
    // pin is tested again when the call runs, as it may be gone by then.
    if (self) QMetaObject::invokeMethod(self, [self, accept] { if (self) self->commitThumbnailNameEditing(accept); },
                                        Qt::QueuedConnection);
  });
  thumbnailNameField_ = field;
  // Forces the native window to exist; without it windowHandle() could be null and the field would
  // get no transient parent before it is shown.
  field->winId();
  if (field->windowHandle() && windowHandle()) field->windowHandle()->setTransientParent(windowHandle());
  moveThumbnailNamePanel();
  field->show();
  field->raise();
  field->activateWindow();
  field->setFocus();
  field->selectAll();
  // The painter leaves out the name while the field exists, so the strip must be redrawn.
  update();
}

// Closes the name field, storing its text only when accepted; the default name is handed over with
// it for the normalising. A cancel keeps the previous name.
void PinWindow::commitThumbnailNameEditing(bool accept) {
  if (!thumbnailNameField_) return;
  QLineEdit* field = thumbnailNameField_.data();
  if (accept) {
    state_.thumbnailName = QString::fromStdString(
        normalizeThumbnailName(field->text().toStdString(), state_.thumbnailDefaultName.toStdString()));
  }
  // Cleared before hiding, so a further commit set off by the closing field returns at the top.
  thumbnailNameField_ = nullptr;
  field->hide();
  field->deleteLater();
  if (state_.thumbnailActive) update();
}

}  // namespace vex::pins
