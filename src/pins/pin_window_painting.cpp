// Drawing a pin: the glow around the image (blue for the key pin, with one
// colour sweep when it becomes key; white otherwise), the image rotated and
// mirrored with its corner radius, the thumbnail's crop, frame and name, the
// scale badge and the copy badge.
#include "pins/pin_window.h"

#include "pins/model/pin_names.h"
#include "pins/pin_store.h"
#include "platform/base/global_queues.h"
#include "platform/base/main_queue.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace vex::pins {

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The key glow's colour and opacity at a point of its sweep (red, green, blue
// over the whole run; the opacity rises and falls once).
std::pair<QColor, double> sweepLook(double t) {
  const QColor red = QColor::fromRgbF(1.0f, 0.12f, 0.12f), green = QColor::fromRgbF(0.12f, 1.0f, 0.12f),
               blue = QColor::fromRgbF(0.12f, 0.45f, 1.0f);
  const double eased = t * t * (3 - 2 * t);
  const QColor colour = eased < 0.5 ? mix(red, green, eased * 2) : mix(green, blue, (eased - 0.5) * 2);
  const double rise = t < 0.5 ? t * 2 : (1 - t) * 2;
  return {colour, 0.58 + (0.78 - 0.58) * (rise * rise * (3 - 2 * rise))};
}

void drawGlow(QPainter& p, const QRectF& rect, double radius, double corner, const QColor& colour, double opacity) {
  // A soft shadow: rings of falling alpha around the rounded image rectangle.
  const int rings = std::max(1, int(std::ceil(radius)));
  p.setBrush(Qt::NoBrush);
  for (int i = rings; i >= 1; --i) {
    const double spread = double(i);
    const double falloff = 1.0 - spread / (radius + 1);
    QColor c = colour;
    c.setAlphaF(float(std::clamp(opacity * falloff * falloff * 0.5, 0.0, 1.0)));
    p.setPen(QPen(c, 1.0));
    const QRectF r = rect.adjusted(-spread, -spread, spread, spread);
    p.drawRoundedRect(r, corner + spread, corner + spread);
  }
}

// Images of more pixels than this are scaled smoothly off the main thread.
constexpr qint64 kSmoothOnWorkerPixels = 1024 * 1024;

bool isWholeQuarterTurn(double degrees) {
  const double turns = degrees / 90;
  return std::isfinite(turns) && std::abs(turns - std::round(turns)) < 1e-9;
}

}  // namespace

void PinWindow::drawPinnedImage(QPainter& p, const QRectF& image, bool moving) {
  p.translate(image.center());
  p.rotate(state_.currentRotation);
  if (state_.isMirrored) p.scale(-1, 1);
  QSizeF layer = image.size();
  if (isQuarterTurnRotation()) layer.transpose();
  const QRectF target(QPointF(-layer.width() / 2, -layer.height() / 2), layer);
  const QSize device = (layer * devicePixelRatioF()).toSize();
  // Shown at its own pixels, or from a smooth copy of the drawn size: no scaling.
  const bool shrunk = device.width() < image_.width() && device.height() < image_.height();
  const bool large = qint64(image_.width()) * image_.height() > kSmoothOnWorkerPixels;
  if (!moving && large && shrunk && isWholeQuarterTurn(state_.currentRotation)) {
    if (scaledImageSourceKey_ == image_.cacheKey() && scaledImage_.size() == device) {
      fastDrawingShown_ = false;
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(target, scaledImage_);
      return;
    }
    // Shown at once with the fast transform; the smooth copy follows.
    requestScaledImage(device);
    fastDrawingShown_ = true;
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, image_);
    return;
  }
  fastDrawingShown_ = false;
  p.setRenderHint(QPainter::SmoothPixmapTransform, !moving && device != image_.size());
  p.drawImage(target, image_);
}

void PinWindow::requestScaledImage(const QSize& deviceSize) {
  if (scaledImageRequested_ == deviceSize && scaledImageRequestedKey_ == image_.cacheKey()) return;
  scaledImageRequested_ = deviceSize;
  scaledImageRequestedKey_ = image_.cacheKey();
  scaledImage_ = QImage();
  QPointer<PinWindow> self(this);
  const QImage source = image_;
  platform::dispatchGlobal(platform::GlobalQueue::UserInitiated, [self, source, deviceSize] {
    QImage scaled = source.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const qint64 key = source.cacheKey();
    platform::dispatchToMain([self, scaled = std::move(scaled), key, deviceSize] {
      // A copy for an image or a size no longer wanted is dropped.
      if (!self || self->isClosed() || self->scaledImageRequestedKey_ != key ||
          self->scaledImageRequested_ != deviceSize || self->image_.cacheKey() != key)
        return;
      self->scaledImage_ = scaled;
      self->scaledImageSourceKey_ = key;
      self->update();
    });
  });
}

void PinWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (blendsOverBackdrop() && backdropFresh()) {
    paintOverBackdrop(p);
    return;
  }
  paintPin(p);
}

void PinWindow::paintPin(QPainter& p) {
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = frameRectInWidget();
  const QRectF image = imageRectInWidget();
  const double corner = std::min(state_.cornerRadius, std::min(image.width(), image.height()) / 2);

  if (compositor_) {
    if (state_.glowActive) {
      const auto [colour, opacity] = glowSweeping() ? sweepLook(glowSweep_) : sweepLook(1.0);
      drawGlow(p, image, state_.activeGlowRadius, corner, glowSweeping() ? colour : QColor::fromRgbF(0.12f, 0.45f, 1.0f),
               glowSweeping() ? opacity : 0.58);
    } else {
      drawGlow(p, image, state_.inactiveGlowRadius, corner, QColor::fromRgbF(1, 1, 1, 0.9f), 0.24);
    }
  } else if (const double band = opaqueGlowBand(); band > 0) {
    // Nothing blends a soft glow here: the key pin's glow colour as a solid band.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.12f, 0.45f, 1.0f));
    p.drawRoundedRect(image.adjusted(-band, -band, band, band), corner + band, corner + band);
    p.setBrush(Qt::NoBrush);
  }

  // While the capture is edited in place its editor shows the image.
  if (!image_.isNull() && !editing_) {
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(image, corner, corner);
    p.setClipPath(clip);
    // Smooth scaling only at rest: a frame of the zoom animation or a resize
    // must stay within a few milliseconds.
    const bool moving = isZoomAnimating() || state_.borderResizeActive;
    if (state_.thumbnailActive) {
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      const PinRect c = state_.thumbnailCrop;
      // The crop's origin is the image's lower-left corner.
      const QRectF source(c.x, image_.height() - c.y - c.height, c.width, c.height);
      p.drawImage(image, image_, source);
    } else {
      drawPinnedImage(p, image, moving);
    }
    p.restore();
  }
  paintOcrSelection(p);
  paintTextSelection(p);

  if (!state_.thumbnailActive) {
    // The layout selection in blue; otherwise the layout group's own colour.
    PinStore& store = PinStore::shared();
    PinWindow* anchor = store.layoutSelectionAnchor();
    const bool selected = store.isPinInLayoutSelection(this) && (!anchor || anchor == this);
    std::optional<QColor> outline;
    if (selected) {
      outline = QColor(47, 128, 237);
    } else if (const auto rgb = store.layoutGroupColor(state_.compositionId)) {
      outline = QColor(QRgb(*rgb));
    }
    if (outline) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(*outline, 2));
      p.drawRoundedRect(image.adjusted(1, 1, -1, -1), corner, corner);
    }
  }

  if (state_.thumbnailActive) {
    QLinearGradient gradient(image.bottomLeft(), image.topRight());
    gradient.setColorAt(0, QColor(255, 48, 48));
    gradient.setColorAt(1.0 / 3, QColor(48, 200, 72));
    gradient.setColorAt(2.0 / 3, QColor(255, 214, 48));
    gradient.setColorAt(1, QColor(255, 48, 48));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(gradient), 2));
    p.drawRect(image.adjusted(1, 1, -1, -1));
    if (!thumbnailNameField_) {
      const int ref = std::max(int(state_.logicalContentSize.width), 76);
      const QRectF nameRect(box.x() + (ref - 76) / 2, box.bottom() - 18, 96, 18);
      QFont f = font();
      f.setPixelSize(12);
      p.setFont(f);
      const QString name = QString::fromStdString(truncateUtf8(state_.thumbnailName.toStdString(), 8));
      p.setPen(QColor(0, 0, 0, 180));
      p.drawText(nameRect.translated(1, 1), Qt::AlignCenter, name);
      p.setPen(Qt::white);
      p.drawText(nameRect, Qt::AlignCenter, name);
    }
  }

  if (scaleBadgeShown()) {
    PinSize layer{image.width(), image.height()};
    if (isQuarterTurnRotation()) std::swap(layer.width, layer.height);
    const ScaleBadgeLook look =
        scaleBadgeLook(layer, state_.originalImageSize, state_.logicalContentSize, isQuarterTurnRotation(),
                       true, {box.width(), box.height()});
    const QRectF badge(QPointF(box.center().x() - look.size.width / 2, box.center().y() - look.size.height / 2),
                       QSizeF(look.size.width, look.size.height));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    p.drawRoundedRect(badge, 3, 3);
    QFont f = font();
    f.setPixelSize(int(std::lround(look.fontSize)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, QString::fromStdString(look.text));
  }

  if (!copyFeedbackText_.isEmpty()) {
    const double w = std::clamp(box.width() - 8.0, 36.0, 96.0), h = std::clamp(box.height() - 8.0, 20.0, 30.0);
    const QRectF badge(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(0.72 * 255)));
    p.drawRoundedRect(badge, 5, 5);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, copyFeedbackText_);
  }
}

}  // namespace vex::pins
