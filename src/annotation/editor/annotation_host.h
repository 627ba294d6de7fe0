#pragma once
// What the annotation editor needs of the capture window and its view. The
// capture overlay implements this seam; tests use a small double. Every member
// has a harmless default so an implementation fills only what it has.

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <optional>

#include "annotation/geometry/vector_path.h"
#include "annotation/model/annotation_item.h"
#include "annotation/model/watermark_preset.h"

namespace vex::annotation {

class AnnotationHost {
 public:
  virtual ~AnnotationHost() = default;

  // Selection of the capture window (view points, y up).
  virtual QRectF selectedRect() const { return {}; }
  // The selection, or the visible document rectangle of a configured whiteboard.
  virtual QRectF annotationWorkingRect() const { return selectedRect(); }
  virtual bool selectionContainsPoint(QPointF point) const { return selectedRect().contains(point); }
  virtual int currentMode() const { return 0; }
  virtual bool windowVisible() const { return true; }
  virtual double backingScaleFactor() const { return 1.0; }

  // Mode indicator (created on the window's screen when missing); texts arrive localised.
  virtual void showModeIndicatorMessage(const QString& text) { (void)text; }
  // The selection's pixels (frozen snapshot, long image or whiteboard), top row first.
  virtual QImage captureCurrentSelectionImage() { return {}; }
  // One device pixel of what the user sees at a view point, for the eyedropper.
  virtual QImage copyImageForViewRect(const QRectF& viewRect) { (void)viewRect; return {}; }

  // Repaint requests (canvas coordinates are view points minus the canvas origin).
  virtual void annotationCanvasNeedsDisplay() {}
  virtual void annotationCanvasNeedsDisplayInRect(const QRectF& viewRect) { (void)viewRect; annotationCanvasNeedsDisplay(); }
  virtual void selectionChromeNeedsDisplay() {}

  // The editor changed the tool state (styles, colour, text style, highlighted
  // action, mosaic and eraser modes): the toolbar shows it again, whole.
  virtual void toolStateChanged() {}

  // Text editor.
  virtual void setEditorTextColor(uint32_t argb) { (void)argb; }
  virtual void updateTextEditorFont() {}
  virtual void showInitialShortcutGuide() {}
  // The inline text editor widget over the capture: shown on the working copy
  // of the edited item (its text, font, colour and box), laid out again after
  // the item's box or font changed, and removed. The editor's text is read
  // back at commit; none when no widget is up.
  virtual void presentInlineTextEditor(const AnnotationItem& workingCopy) { (void)workingCopy; }
  virtual void layoutInlineTextEditor(const AnnotationItem& workingCopy) { (void)workingCopy; }
  virtual void dismissInlineTextEditor() {}
  virtual std::optional<QString> inlineTextEditorText() const { return std::nullopt; }

  // The sticker chosen in the toolbar (null when none) and its picker.
  virtual QImage selectedStickerImage() const { return {}; }
  virtual void setStickerPickerVisible(bool visible) { (void)visible; }

  // The double click copies the capture only when nothing else is going on:
  // no scrolling or GIF capture, no selection drag or adjustment, no capture panel.
  virtual bool captureBusyForDoubleClick() const { return false; }
  virtual void bringCaptureWindowForward() {}

  virtual void setColorPaletteVisible(bool visible) { (void)visible; }
  // The toolbar's whiteboard controls, with the whiteboard's background colour.
  virtual void showWhiteboardControls() {}
  // Leaves the active tool, when one is active.
  virtual void deactivateActiveTool() {}
  virtual void activateAnnotationTool(int tool) { (void)tool; }
  // A closed-hand cursor while a frame-family item is moved.
  virtual void setClosedHandCursor() {}
  // Ring of the mosaic brush or the eraser; none hides it (view coordinates).
  virtual void setBrushIndicatorCircle(std::optional<QRectF> viewCircleBounds) { (void)viewCircleBounds; }

  // Whiteboard (document space = item space while configured).
  virtual bool whiteboardConfigured() const { return false; }
  virtual double whiteboardScale() const { return 1.0; }
  virtual QPointF whiteboardViewPointForDocumentPoint(QPointF point) const { return point; }
  virtual QPointF whiteboardDocumentPointForViewPoint(QPointF point) const { return point; }
};

}  // namespace vex::annotation
