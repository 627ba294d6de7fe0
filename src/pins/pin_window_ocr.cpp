// Text recognition of a pin: the host the recogniser talks to, and the
// pin window's commands that reach it (menu, keys, auto recognition).
#include "pins/pin_window_ocr.h"

#include "pins/pin_store.h"
#include "pins/pin_window.h"

#include <QCursor>
#include <QPainter>

namespace vex::pins {

// Connects a pin window to its text recogniser and forwards the pin's recognition commands to it.
// textRecognition() creates the host and recogniser on first use. The query, selection and cancel
// commands only test ocr_, so they do nothing before that. Pointer positions pass through
// layerViewPoint, the inverse of the layerToWidget transform the highlight is painted with, so hit
// testing and drawing agree at any rotation or mirroring.
PinWindowOcr::PinWindowOcr(PinWindow& pin)
    : pin_(pin), recognition_(std::make_unique<ocr::PinTextRecognition>(*this)) {}

// Destroys the recogniser while pin_ and the overrides it was given through *this are still
// usable.
PinWindowOcr::~PinWindowOcr() { recognition_.reset(); }

QSizeF PinWindowOcr::layerSize() const {
  QSizeF layer = pin_.imageRectInWidget().size();
  // The widget rectangle is the picture as turned, so a quarter turn is undone here: a 300 x 200
  // rectangle belongs to a 200 x 300 layer.
  if (pin_.isQuarterTurnRotation()) layer.transpose();
  return layer;
}

QTransform PinWindowOcr::layerToWidget() const {
  // The same transform the painter draws the image with, then y up.
  const QRectF image = pin_.imageRectInWidget();
  const QSizeF layer = layerSize();
  QTransform t;
  // Each call is put in front of the earlier ones, so a point meets them in reverse: centred on
  // the origin, mirrored, rotated, then moved to the picture's centre. For an unrotated 200 x 100
  // picture at (10, 10), view point (0, 0) flips to (0, 100), centres to (-100, 50) and lands on
  // (10, 110), the lower-left corner.
  t.translate(image.center().x(), image.center().y());
  t.rotate(pin_.state().currentRotation);
  if (pin_.state().isMirrored) t.scale(-1, 1);
  t.translate(-layer.width() / 2, -layer.height() / 2);
  // View points have y up inside the layer.
  return QTransform(1, 0, 0, -1, 0, layer.height()) * t;
}

QPointF PinWindowOcr::layerViewPoint(QPointF widgetPoint) const {
  bool invertible = false;
  const QTransform inverse = layerToWidget().inverted(&invertible);
  // The fallback lies outside the layer frame, which starts at (0, 0).
  return invertible ? inverse.map(widgetPoint) : QPointF(-1, -1);
}

QImage PinWindowOcr::pinImage() const { return pin_.image(); }
QWidget* PinWindowOcr::pinWindow() const { return &pin_; }

QRectF PinWindowOcr::pinFrameInScreenPoints() const {
  const PinRect f = pin_.frame();
  return QRectF(f.x, f.y, f.width, f.height);
}

QRectF PinWindowOcr::imageLayerFrame() const { return QRectF(QPointF(0, 0), layerSize()); }
bool PinWindowOcr::showsAsThumbnail() const { return pin_.state().thumbnailActive; }
QString PinWindowOcr::artifactIdentifier() const { return pin_.identifier(); }

void PinWindowOcr::attachSearchText(const QString& text, const QString& identifier) {
  // The hook is optional; without one the text is not passed on.
  if (const auto& attach = PinStore::shared().hooks().attachSearchText) attach(text, identifier);
}

void PinWindowOcr::stopZoomAnimation() { pin_.stopZoomAnimation(); }
void PinWindowOcr::showTextCursor() { pin_.setCursor(Qt::IBeamCursor); }

void PinWindowOcr::invalidateCursorRects() {
  // The cursor follows the regions at the next pointer motion.
  pin_.unsetCursor();
}

void PinWindowOcr::noteOwnClipboardWrite() {
  if (const auto& note = PinStore::shared().hooks().noteOwnClipboardWrite) note();
}

void PinWindowOcr::showCopyFeedback(bool succeeded) { pin_.showCopyFeedback(succeeded); }
// The highlight has no layers of its own here: a repaint reaches paintOcrSelection, which reads
// the recogniser's current rectangles.
void PinWindowOcr::ocrSelectionLayersChanged() { pin_.update(); }

ocr::PinTextRecognition& PinWindow::textRecognition() {
  if (!ocr_) ocr_ = std::make_unique<PinWindowOcr>(*this);
  return ocr_->recognition();
}

void PinWindow::beginPinOcrRecognition(bool showPanel) {
  // Tested before textRecognition(), so a closed pin does not create a recogniser.
  if (state_.closed) return;
  textRecognition().beginPinOcrRecognition(showPanel);
}

void PinWindow::startAutoPinOcr() {
  if (state_.closed) return;
  // A run under way or an earlier result is left alone.
  if (ocr_ && (ocr_->recognition().systemRequestPending() || !ocr_->recognition().ocrRegions().empty())) return;
  // Goes through the same path as a requested run, but without the panel.
  beginPinOcrRecognition(false);
}

QString PinWindow::selectedOcrText() const { return ocr_ ? ocr_->recognition().selectedOcrText() : QString(); }
QString PinWindow::ocrSourceText() const { return ocr_ ? ocr_->recognition().ocrSourceText() : QString(); }

void PinWindow::cancelPinOcrAndClosePanel() {
  if (ocr_) ocr_->recognition().cancelPinOcrAndClosePanel();
}

bool PinWindow::beginOcrTextSelection(const QPointF& widgetPoint) {
  if (!ocr_) return false;
  return ocr_->recognition().beginOcrTextSelectionAtViewPoint(ocr_->layerViewPoint(widgetPoint));
}

void PinWindow::updateOcrTextSelection(const QPointF& widgetPoint) {
  if (ocr_) ocr_->recognition().updateOcrTextSelectionAtViewPoint(ocr_->layerViewPoint(widgetPoint));
}

void PinWindow::endOcrTextSelection() {
  if (ocr_) ocr_->recognition().endOcrTextSelection();
}

void PinWindow::clearOcrTextSelection() {
  if (ocr_) ocr_->recognition().clearOcrTextSelection();
}

// False for a thumbnail, which shows only a crop while the layer mapping assumes the whole
// picture. Otherwise the widget point becomes a layer point, then an image pixel, and that pixel
// is looked up among the recognised regions.
bool PinWindow::pointOverRecognisedText(const QPointF& widgetPoint) const {
  if (!ocr_ || state_.thumbnailActive || ocr_->recognition().ocrRegions().empty()) return false;
  const auto point = ocr::pinViewPointToImagePoint(ocr_->layerViewPoint(widgetPoint), ocr_->imageLayerFrame(),
                                                   image_.size(), false);
  return point && ocr::ocrItemIndexAtPoint(ocr_->recognition().ocrRegions(), point->x(), point->y()) !=
                      ocr::kOcrItemNotFound;
}

void PinWindow::paintOcrSelection(QPainter& painter) const {
  if (!ocr_ || state_.thumbnailActive) return;
  const auto& recognition = ocr_->recognition();
  const auto sweep = recognition.sweepViewRect();
  const auto boxes = recognition.selectionViewRects();
  if (!sweep && boxes.empty()) return;
  painter.save();
  // Combined with the painter's present transform rather than replacing it; save and restore keep
  // it from the drawing that follows.
  painter.setTransform(ocr_->layerToWidget(), true);
  painter.setPen(Qt::NoPen);
  // The sweep is fainter (0.2 against 0.44) and drawn first, so the selected boxes stand out over
  // it.
  if (sweep) painter.fillRect(*sweep, QColor::fromRgbF(0.18f, 0.5f, 1.0f, 0.2f));
  for (const QRectF& box : boxes) painter.fillRect(box, QColor::fromRgbF(0.18f, 0.5f, 1.0f, 0.44f));
  painter.restore();
}

}  // namespace vex::pins
