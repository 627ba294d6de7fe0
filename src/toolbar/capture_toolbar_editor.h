/*
 * Declares the adapter through which toolbar actions reach the annotation editor of a given view.
 * Each call names its view, so one object serves all views and keeps no editing state of its own.
 * Most calls pass straight on; the mosaic, eraser and colour choices also bring the toolbar window
 * into line with the resulting state.
 */
#pragma once
// The toolbar's editor operations carried out by the capture view's own
// annotation editor (capture/overlay_annotation_bridge.h).

#include "toolbar/capture_toolbar_seams.h"

namespace vex::toolbar {

class CaptureToolbarController;
class ToolbarWindow;

class AnnotationEditorOperations final : public ToolbarEditorOperations {
 public:
  explicit AnnotationEditorOperations(CaptureToolbarController& toolbar);

  void selectMosaicMode(capture::OverlayView& view, int64_t mode) override;
  void selectMosaicPattern(capture::OverlayView& view, int64_t pattern) override;
  // Accepts 0 to 2 and ignores other values without touching the tool or the toolbar.
  void selectEraserMode(capture::OverlayView& view, int64_t mode) override;
  void applyAnnotationColor(capture::OverlayView& view, uint32_t argb) override;
  void applyTextFontFamily(capture::OverlayView& view, const QString& family, bool bold, bool italic) override;
  void persistToolbarPreferences(capture::OverlayView& view) override;
  void invalidateMosaicPreview(capture::OverlayView& view) override;
  bool ensureMosaicPreview(capture::OverlayView& view) override;
  // Looks at the items already in the view's model, not at the active tool.
  bool hasMosaicAnnotations(const capture::OverlayView& view) const override;
  void showEraserIndicatorAtPoint(capture::OverlayView& view, QPointF viewPoint) override;
  void adjustOpacityForAction(capture::OverlayView& view, ToolbarActionId action, double delta, bool precise,
                              unsigned phase) override;
  void commitTextEditor(capture::OverlayView& view) override;
  void selectStepBadgeShape(capture::OverlayView& view, int64_t shape) override;
  void selectArrowStyle(capture::OverlayView& view, int64_t style) override;
  void selectLineStyle(capture::OverlayView& view, int64_t style) override;
  void selectFrameStyle(capture::OverlayView& view, int64_t style) override;
  void resetAnnotationScrollAccumulators(capture::OverlayView& view) override;
  void adjustStrokeSizeForAction(capture::OverlayView& view, ToolbarActionId action, double delta, bool precise,
                                 unsigned phase) override;
  void undoLastAnnotation(capture::OverlayView& view) override;
  void redoLastAnnotation(capture::OverlayView& view) override;

 private:
  // Null when the view has no window or the window has no toolbar.
  ToolbarWindow* toolbarOf(capture::OverlayView& view) const;
  // Borrowed, not owned: the controller must outlive this object.
  CaptureToolbarController& toolbar_;
};

}  // namespace vex::toolbar
