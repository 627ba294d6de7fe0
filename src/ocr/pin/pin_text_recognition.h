#pragma once
// Text recognition of an image pin: recognition with or without the result
// panel (automatic OCR fills the pin's search text silently), dragging across
// the recognised text to select it, copying the selection or the whole text,
// and translating the selection. The pin window itself is the host: it hands
// over its image and geometry, routes its mouse and keys here and paints the
// sweep and selection rectangles this object computes.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ocr/ocr_text_items.h"
#include "ocr/text_recognition.h"

class QAction;
class QWidget;

namespace vex::translation {
class VexmoraTranslationCoordinator;
}

namespace vex::ocr {

class VexmoraOcrResultPanel;

class PinOcrHost {
 public:
  virtual ~PinOcrHost() = default;
  virtual QImage pinImage() const = 0;
  virtual QWidget* pinWindow() const = 0;
  virtual QRectF pinFrameInScreenPoints() const = 0;
  // The image layer's frame in the pin view's points (y up).
  virtual QRectF imageLayerFrame() const = 0;
  virtual bool showsAsThumbnail() const { return false; }
  // The capture artifact's identifier; empty when the pin has none.
  virtual QString artifactIdentifier() const { return {}; }
  virtual void attachSearchText(const QString& text, const QString& identifier) { (void)text; (void)identifier; }
  virtual void stopZoomAnimation() {}
  virtual void clearTextCardSelection() {}
  virtual void showTextCursor() {}
  virtual void invalidateCursorRects() {}
  virtual void noteOwnClipboardWrite() {}
  virtual void showCopyFeedback(bool succeeded) { (void)succeeded; }
  // The sweep or selection rectangles changed.
  virtual void ocrSelectionLayersChanged() {}
};

// Starts the system recogniser's engines once the pointer (or the keyboard)
// rests on the pin menu's recognise row, as a capture's OCR button does, so
// that choosing it does not wait for the engines to start. Returns the row.
QAction* prepareRecognizerWhenHighlighted(QAction* recogniseRow);

// Image pixels (origin bottom left) of a view point, through the image
// layer's frame; absent when the point is off the image and not clamped.
std::optional<QPointF> pinViewPointToImagePoint(QPointF viewPoint, const QRectF& imageLayerFrame, QSize imagePixels,
                                                bool clamp);

class PinTextRecognition {
 public:
  explicit PinTextRecognition(PinOcrHost& host);
  ~PinTextRecognition();

  void beginPinOcrRecognition(bool showPanel);
  void recognizePinnedImage() { beginPinOcrRecognition(true); }
  void showPinOcrResultText(const QString& text);
  void beginPinTranslation(const QString& source, const QString& target);
  void cancelPinOcrAndClosePanel();

  bool beginOcrTextSelectionAtViewPoint(QPointF viewPoint);
  void updateOcrTextSelectionAtViewPoint(QPointF viewPoint);
  void endOcrTextSelection();
  void clearOcrTextSelection();
  QString selectedOcrText() const;

  void copySelectedOcrText();
  void copyAllOcrText();
  void translateSelectedOcrText();

  // What the pin draws, in view points (y up): the swept rectangle while a
  // drag runs, and the boxes of the selected items.
  std::optional<QRectF> sweepViewRect() const;
  std::vector<QRectF> selectionViewRects() const;

  const std::vector<OcrTextItem>& ocrRegions() const { return regions_; }
  const QString& ocrSourceText() const { return sourceText_; }
  bool ocrTextSelectionActive() const { return selectionActive_; }
  bool systemRequestPending() const { return systemRequestPending_; }
  // Raised by every start and cancel; a result of an older value is dropped.
  uint64_t ocrGeneration() const { return ocrGeneration_; }
  VexmoraOcrResultPanel* ocrResultPanel() const { return panel_.get(); }

 private:
  void finishRecognition(uint64_t generation, std::optional<OcrResult> result, std::optional<RecognitionError> error,
                         bool system);
  QRectF imageRectToView(const OcrBox& box) const;

  PinOcrHost& host_;
  std::shared_ptr<bool> alive_;
  uint64_t ocrGeneration_ = 0;
  bool systemRequestPending_ = false;
  std::vector<OcrTextItem> regions_;
  QString sourceText_;
  bool panelRequested_ = false;
  std::unique_ptr<VexmoraOcrResultPanel> panel_;
  std::unique_ptr<translation::VexmoraTranslationCoordinator> coordinator_;
  QString translationInputText_;
  uint64_t translationGeneration_ = 0;
  bool selectionActive_ = false;
  QPointF selectionStart_, selectionCurrent_;
};

}  // namespace vex::ocr
