#pragma once
// The pin's side of text recognition: the pin window hands its image, its
// frames and its clipboard and history hooks to the recogniser, and maps
// pointer positions into the unrotated image layer (so a selection on a
// rotated or mirrored pin lands on the text under the pointer).

#include "ocr/pin/pin_text_recognition.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <memory>

namespace vex::pins {

class PinWindow;

class PinWindowOcr final : public ocr::PinOcrHost {
 public:
  explicit PinWindowOcr(PinWindow& pin);
  ~PinWindowOcr() override;

  ocr::PinTextRecognition& recognition() { return *recognition_; }

  // Widget point (y down) to the image layer's view points (y up).
  QPointF layerViewPoint(QPointF widgetPoint) const;
  // The image layer's frame in the widget's painter, rotated and mirrored
  // like the image: a view rectangle (y up) maps through it.
  QTransform layerToWidget() const;
  QSizeF layerSize() const;

  QImage pinImage() const override;
  QWidget* pinWindow() const override;
  QRectF pinFrameInScreenPoints() const override;
  QRectF imageLayerFrame() const override;
  bool showsAsThumbnail() const override;
  QString artifactIdentifier() const override;
  void attachSearchText(const QString& text, const QString& identifier) override;
  void stopZoomAnimation() override;
  void showTextCursor() override;
  void invalidateCursorRects() override;
  void noteOwnClipboardWrite() override;
  void showCopyFeedback(bool succeeded) override;
  void ocrSelectionLayersChanged() override;

 private:
  PinWindow& pin_;
  std::unique_ptr<ocr::PinTextRecognition> recognition_;
};

}  // namespace vex::pins
