/*
 * Carries the state of the capture itself between the overlay and the annotation editor, which
 * handles the saved bytes. Going out, the selection, its shape, the scroll offset, the whiteboard
 * and the watermark pictures are copied from window and view into one plain value. Coming back,
 * restoreEditableState hands the editor that value with the data, and what the editor answers is
 * written to the same view and window.
 */
#include "capture/overlay/editable_capture.h"

#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/pen_path_selection.h"

namespace vex::capture {

annotation::EditableCapture editableCaptureOf(OverlayView& view, const annotation::WatermarkSettingsState& watermark) {
  annotation::EditableCapture capture;
  // A view without a window leaves the selection and shape fields at their defaults; the view's
  // own fields below are filled either way.
  if (const OverlayWindow* window = view.parentWindow()) {
    const OverlayWindowState& w = window->state();
    const SelectionShape& shape = w.shape;
    capture.selectedRect = w.selectedRect();
    capture.irregularMode = static_cast<int>(shape.irregularMode);
    for (const PlanePoint& anchor : shape.irregularAnchorPoints) capture.irregularAnchors.append(toQPointF(anchor));
    capture.irregularPath = shape.irregularPath;
    capture.irregularPathClosed = shape.irregularPathClosed;
    capture.fixedPolygonSides = shape.fixedPolygonSides;
    for (double r : shape.cornerRadii) capture.cornerRadii.append(r);
  }
  const OverlayViewState& s = view.state();
  capture.longEditingScrollOffset = s.live.longEditingScrollOffset;
  capture.longEditingDocumentSize = s.live.longEditingDocumentSize;
  if (s.whiteboard.configured)
    capture.whiteboard = annotation::EditableCapture::Whiteboard{s.whiteboard.scale, s.whiteboard.viewportOffset};
  for (const annotation::VexmoraWatermarkPreset& preset : watermark.presets) {
    // Every preset adds one entry, a null image when no picture is needed, so that pictures and
    // presets share their index: a non-image preset followed by an image preset without data gives
    // a null image, then the toolbar's cached one.
    const bool needsPicture = preset.kind == annotation::kWatermarkKindImage && preset.editableImageData.isEmpty();
    capture.watermarkPictures.append(
        needsPicture ? captureSeams(view).toolbar->cachedImageForWatermarkPreset(view, preset) : QImage());
  }
  return capture;
}

void applyRestoredCapture(OverlayView& view, const annotation::RestoredCapture& restored) {
  // Stored before the viewport update, and before the window check, so a view without a window
  // still gets its offset.
  view.state().live.longEditingScrollOffset = restored.longEditingScrollOffset;
  view.updateLongEditingViewport();
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  // No value keeps the window's present mode. The setter runs before the anchors and the closed
  // flag are written, so the restored ones stand whatever it does to them.
  if (restored.irregularMode) window->setIrregularMode(*restored.irregularMode);
  SelectionShape& shape = window->state().shape;
  shape.irregularAnchorPoints.clear();
  for (const QPointF& anchor : restored.irregularAnchors) shape.irregularAnchorPoints.push_back(toPlanePoint(anchor));
  shape.irregularPathClosed = restored.irregularPathClosed;
  window->setFixedPolygonSides(restored.fixedPolygonSides);
  shape.cornerRadii.clear();
  for (const QVariant& r : restored.cornerRadii) shape.cornerRadii.push_back(r.toDouble());
  // Last, because a rebuild needs the anchors and the closed flag already in the shape.
  switch (restored.path) {
    case annotation::RestoredCapture::Path::Kept:
      break;
    case annotation::RestoredCapture::Path::RebuiltFromAnchors:
      rebuildPenIrregularPath(shape, view.height());
      break;
    case annotation::RestoredCapture::Path::Replaced:
      shape.irregularPath = restored.irregularPath;
      break;
  }
}

bool restoreEditableState(OverlayView& view, const QByteArray& data) {
  annotation::AnnotationEditor* editor = view.annotationEditor();
  if (!editor) return false;
  // An editor let go of (the capture closed in this turn) sees no capture and
  // gives it nothing.
  const bool attached = view.editSession() != nullptr;
  const annotation::EditableCapture now =
      attached ? editableCaptureOf(view, editor->session().watermark()) : annotation::EditableCapture{};
  std::optional<annotation::RestoredCapture> restored;
  // On failure the function returns before anything is applied to the view or window here.
  if (!editor->restoreEditableState(data, now, restored)) return false;
  if (restored && attached) applyRestoredCapture(view, *restored);
  editor->ensureMosaicPreviewIfNeeded();
  return true;
}

}  // namespace vex::capture
