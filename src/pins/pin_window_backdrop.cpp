// A translucent pin where no compositor blends windows: the display shows a
// window's pixels as they are, whatever its opacity, so the pin blends its
// own picture over a still picture of the screen behind it. The still is
// taken with the pin cut out of the screen, once the pin's place and size
// have been quiet for a moment (a wheel turned notch by notch or a drag ends
// first), and serves every later opacity at that geometry.
#include "pins/pin_window.h"

#include "platform/base/system_log.h"
#include "platform/screen/global_pixel_grab.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace vex::pins {

namespace {

// How long the pin's geometry stays unchanged before the still is taken.
constexpr int kBackdropQuietMilliseconds = 250;
// How long the windows below get to repaint what the cut-out pin uncovered.
constexpr int kBackdropSettleMilliseconds = 100;

}  // namespace

bool PinWindow::blendsOverBackdrop() const {
  return !compositor_ && nativeWindowMade_ && !state_.closed && state_.alpha < 1 && !editing_ && !zoomStage_;
}

bool PinWindow::backdropFresh() const { return !backdrop_.isNull() && backdropGeometry_ == geometry(); }

void PinWindow::dropBackdrop() {
  if (backdropTimer_) backdropTimer_->stop();
  backdrop_ = QImage();
  backdropGeometry_ = QRect();
}

void PinWindow::refreshBackdropLater() {
  if (!blendsOverBackdrop()) {
    dropBackdrop();
    return;
  }
  if (backdropFresh()) return;
  if (!backdropTimer_) {
    backdropTimer_ = new QTimer(this);
    backdropTimer_->setSingleShot(true);
    backdropTimer_->setInterval(kBackdropQuietMilliseconds);
    connect(backdropTimer_, &QTimer::timeout, this, &PinWindow::takeBackdrop);
  }
  backdropTimer_->start();
}

void PinWindow::takeBackdrop() {
  // A grab under way asks again once it is back, if the pin moved meanwhile.
  if (backdropGrabPending_ || !blendsOverBackdrop() || !isVisible() || backdropFresh()) return;
  backdropGrabPending_ = true;
  const QRect wanted = geometry();
  QPointer<PinWindow> self(this);
  platform::grabBelowWindowAsync(
      windowHandle(), QRectF(wanted), kBackdropSettleMilliseconds, [self, wanted](platform::GlobalPixelGrab grab) {
        if (!self) return;
        self->backdropGrabPending_ = false;
        if (!grab.image) {
          // Shown opaque until the pin's opacity or place changes again.
          platform::logLine("pin: no still picture behind the translucent pin: " + grab.error.message.toStdString());
          return;
        }
        if (self->geometry() == wanted && self->blendsOverBackdrop()) {
          self->backdrop_ = *grab.image;
          self->backdropGeometry_ = wanted;
          self->update();
          return;
        }
        self->refreshBackdropLater();
      });
}

void PinWindow::paintOverBackdrop(QPainter& painter) {
  const double scale = devicePixelRatioF();
  QImage layer((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) {
    paintPin(painter);
    return;
  }
  layer.setDevicePixelRatio(scale);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    paintPin(p);
  }
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRectF(rect()), backdrop_);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(state_.alpha);
  painter.drawImage(QPointF(0, 0), layer);
}

}  // namespace vex::pins
