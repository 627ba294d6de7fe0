#pragma once
// What the toolbar dispatch calls in subsystems that are built elsewhere: the
// annotation editor's style and mode operations, text recognition and
// translation, and the live captures (GIF, scrolling, timed). Each is one small interface whose default does nothing
// and never reports success; the subsystem that builds it installs its own
// implementation in CaptureToolbarServices.

#include <QPointF>
#include <QString>

#include <cstdint>

#include "annotation/model/toolbar_action.h"

namespace vex::capture {
class OverlayView;
class OverlayWindow;
}  // namespace vex::capture

namespace vex::toolbar {

using annotation::ToolbarActionId;
using annotation::ToolbarCommand;

// The annotation editor's operations on the view's tool state and items.
class ToolbarEditorOperations {
 public:
  virtual ~ToolbarEditorOperations() = default;
  // The open inline text editor, if any, is committed.
  virtual void commitTextEditor(capture::OverlayView&) {}
  // Variant choices; each brings its number into range itself.
  virtual void selectStepBadgeShape(capture::OverlayView&, int64_t shape) { (void)shape; }
  virtual void selectArrowStyle(capture::OverlayView&, int64_t style) { (void)style; }
  virtual void selectLineStyle(capture::OverlayView&, int64_t style) { (void)style; }
  virtual void selectFrameStyle(capture::OverlayView&, int64_t style) { (void)style; }
  virtual void selectMosaicMode(capture::OverlayView&, int64_t mode) { (void)mode; }
  virtual void selectMosaicPattern(capture::OverlayView&, int64_t pattern) { (void)pattern; }
  // Activates the plain eraser (mode 0) or smart removal (1, 2).
  virtual void selectEraserMode(capture::OverlayView&, int64_t mode) { (void)mode; }
  virtual void applyAnnotationColor(capture::OverlayView&, uint32_t argb) { (void)argb; }
  virtual void applyTextFontFamily(capture::OverlayView&, const QString& family, bool bold, bool italic) {
    (void)family; (void)bold; (void)italic;
  }
  virtual void persistToolbarPreferences(capture::OverlayView&) {}
  // The toolbar's undo and redo (the controller's default walks the view's
  // annotation history).
  virtual void undoLastAnnotation(capture::OverlayView&) {}
  virtual void redoLastAnnotation(capture::OverlayView&) {}
  // Mosaic previews and the brush rings.
  virtual void invalidateMosaicPreview(capture::OverlayView&) {}
  virtual bool ensureMosaicPreview(capture::OverlayView&) { return false; }
  virtual bool hasMosaicAnnotations(const capture::OverlayView&) const { return false; }
  virtual void showEraserIndicatorAtPoint(capture::OverlayView&, QPointF viewPoint) { (void)viewPoint; }
  virtual void resetAnnotationScrollAccumulators(capture::OverlayView&) {}
  // The wheel over a toolbar item (Alt held: opacity).
  virtual void adjustStrokeSizeForAction(capture::OverlayView&, ToolbarActionId action, double delta, bool precise,
                                         unsigned phase) {
    (void)action; (void)delta; (void)precise; (void)phase;
  }
  virtual void adjustOpacityForAction(capture::OverlayView&, ToolbarActionId action, double delta, bool precise,
                                      unsigned phase) {
    (void)action; (void)delta; (void)precise; (void)phase;
  }
  // Whiteboard document.
  virtual void applyWhiteboardViewportTransform(capture::OverlayView&) {}
  virtual void updateWhiteboardSnapshot(capture::OverlayView&) {}
};

// Text recognition and translation over the selection.
class ToolbarRecognitionTools {
 public:
  virtual ~ToolbarRecognitionTools() = default;
  virtual void activateOcrToolWithTranslationMode(capture::OverlayView&, bool translation) { (void)translation; }
  virtual void closeOcrResultPanel(capture::OverlayView&) {}
};

// The live captures started from the capture panel.
class ToolbarLiveCaptures {
 public:
  virtual ~ToolbarLiveCaptures() = default;
  virtual bool hasCapturePanel(const capture::OverlayWindow&) const { return false; }
  virtual double capturePanelDelaySeconds(const capture::OverlayWindow&) const { return 0; }
  virtual void updateCapturePanelTexts(capture::OverlayView&) {}
  virtual void startGIFRecording(capture::OverlayView&) {}
  virtual void startLongCapture(capture::OverlayView&) {}
  virtual void finishLongCapture(capture::OverlayView&) {}
  virtual void startDelayedCapture(capture::OverlayView&) {}
  virtual void cancelDelayedCapture(capture::OverlayView&) {}
};

}  // namespace vex::toolbar
