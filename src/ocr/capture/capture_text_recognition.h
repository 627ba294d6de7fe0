#pragma once
// Text recognition inside a capture window: the toolbar's "ocr" and
// "translate" recognise the selection, show the text in the OCR result panel
// beside it (and translate it in translation mode), and a drag across the
// recognised text copies the covered text.

#include <QPointer>
#include <QRectF>

#include <memory>
#include <vector>

#include "capture/overlay/capture_parts.h"
#include "capture/overlay/overlay_seams.h"
#include "ocr/ocr_text_items.h"
#include "ocr/text_recognition.h"
#include "toolbar/capture_toolbar_seams.h"

namespace vex::translation {
class VexmoraTranslationCoordinator;
}

namespace vex::ocr {

class VexmoraOcrResultPanel;

// External recognisers report boxes in pixels of the selection image (origin
// bottom left); the view keeps points, with the selection at selectionRect.
std::vector<OcrTextItem> placeRunnerItemsInView(const std::vector<OcrTextItem>& pixelItems, const OcrBox& selectionRect,
                                                double pixelsPerPoint);

class CaptureTextRecognitionTools final : public toolbar::ToolbarRecognitionTools,
                                          public capture::CaptureTextRecognition {
 public:
  CaptureTextRecognitionTools();
  ~CaptureTextRecognitionTools() override;

  // Toolbar.
  void activateOcrToolWithTranslationMode(capture::OverlayView& view, bool translation) override;
  void closeOcrResultPanel(capture::OverlayView& view) override;

  // Capture view.
  void updateOcrTextHighlight(capture::OverlayView& view) override;
  void finishOcrTextSelection(capture::OverlayView& view) override;
  void paintOcrTextHighlight(capture::OverlayView& view, QPainter& painter) override;
  bool handlePanelKey(capture::OverlayView& view, const QKeyEvent& event) override;
  void viewPressed(capture::OverlayView& view) override;
  bool panelContainsScreenPoint(const capture::OverlayView& view, QPointF screenPoint) const override;

  void recognizeCurrentSelection(capture::OverlayView& view);
  void showOcrResultText(capture::OverlayView& view, const QString& text);
  void beginTranslation(capture::OverlayView& view, const QString& source, const QString& target);

  // For tests and the end-to-end checks.
  VexmoraOcrResultPanel* panelOf(const capture::OverlayView& view) const;
  const std::vector<OcrTextItem>* regionsOf(const capture::OverlayView& view) const;

 private:
  // The capture's part (made on first use), none once the capture ended.
  struct Session;
  Session* session(capture::OverlayView& view);
  Session* existingSession(const capture::OverlayView& view) const;
  void finishRecognition(capture::OverlayView& view, uint64_t generation, std::optional<OcrResult> result,
                         std::optional<RecognitionError> error, bool external, const OcrBox& selection,
                         double pixelsPerPoint);
};

// Makes the tools, puts them into the seams as the captures' text
// recognition and answers them for the capture toolbar's recognition (the
// same object).
std::shared_ptr<CaptureTextRecognitionTools> makeCaptureTextRecognitionTools(capture::OverlayCollaborators& seams);

}  // namespace vex::ocr
