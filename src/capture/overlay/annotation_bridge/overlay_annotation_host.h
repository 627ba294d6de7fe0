#pragma once
// The annotation editor's host over a capture view and its window: the
// selection, the window's state and the toolbar as the editor sees them, and
// the repaints it asks for, gathered and made once on the next turn of the
// event loop (a drag asks for many in one event). Main thread only.

#include "annotation/editor/annotation_host.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

namespace vex::capture {

class OverlayView;
class OverlayWindow;
class VexmoraLayerHostView;

// Repaints asked for and not made yet.
struct PendingRepaints {
  bool chrome = false;
  bool wholeCanvas = false;
  QRectF canvasArea;  // view points
};

class OverlayAnnotationHost final : public annotation::AnnotationHost {
 public:
  explicit OverlayAnnotationHost(OverlayView& view);

  // The capture let its editor go: nothing from now on reaches the view, and
  // repaints not made yet are dropped.
  void detach();

  // --- selection and window ---
  QRectF selectedRect() const override;
  QRectF annotationWorkingRect() const override;
  bool selectionContainsPoint(QPointF point) const override;
  int currentMode() const override;
  bool windowVisible() const override;
  double backingScaleFactor() const override;

  void showModeIndicatorMessage(const QString& text) override;
  QImage captureCurrentSelectionImage() override;
  QImage copyImageForViewRect(const QRectF& viewRect) override;

  // --- repaints ---
  void annotationCanvasNeedsDisplay() override;
  void annotationCanvasNeedsDisplayInRect(const QRectF& viewRect) override;
  void selectionChromeNeedsDisplay() override;

  // --- the brush ring ---
  void setBrushIndicatorCircle(std::optional<QRectF> circle) override;

  // --- toolbar ---
  void toolStateChanged() override;
  QImage selectedStickerImage() const override;
  void setStickerPickerVisible(bool visible) override;
  void activateAnnotationTool(int tool) override;
  void setClosedHandCursor() override;

  // --- the inline text editor widget ---
  void presentInlineTextEditor(const annotation::AnnotationItem& workingCopy) override;
  void layoutInlineTextEditor(const annotation::AnnotationItem& workingCopy) override;
  void dismissInlineTextEditor() override;
  std::optional<QString> inlineTextEditorText() const override;
  void setEditorTextColor(uint32_t) override;
  void setColorPaletteVisible(bool visible) override;
  void showWhiteboardControls() override;
  void deactivateActiveTool() override;
  void showInitialShortcutGuide() override;

  bool captureBusyForDoubleClick() const override;
  void bringCaptureWindowForward() override;

  // --- whiteboard ---
  bool whiteboardConfigured() const override;
  double whiteboardScale() const override;
  QPointF whiteboardViewPointForDocumentPoint(QPointF point) const override;

  QPointF whiteboardDocumentPointForViewPoint(QPointF point) const override;

 private:
  OverlayWindow* window() const;

  // The ring's own layer over the whole view, above the selection chrome;
  // made when a ring is first shown.
  VexmoraLayerHostView* ringLayer();

  void requestRepaints(const PendingRepaints& r);
  void makePendingRepaints();

  QPointer<OverlayView> view_;
  QPointer<VexmoraLayerHostView> ringLayer_;
  PendingRepaints pending_;
  bool repaintQueued_ = false;
  QObject repaintContext_;  // a queued repaint goes with the host
};

}  // namespace vex::capture
