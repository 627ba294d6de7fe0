#include "capture/overlay/editable_capture.h"

#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/pen_path_selection.h"

namespace vex::capture {

annotation::EditableCapture editableCaptureOf(OverlayView& view, const annotation::WatermarkSettingsState& watermark) {
  annotation::EditableCapture capture;
  if (const OverlayWindow* window = view.parentWindow()) {
    const OverlayWindowState& w = window->state();
    capture.selectedRect = w.selectedRect;
    capture.irregularMode = static_cast<int>(w.irregularMode);
    capture.irregularAnchors = QList<QPointF>(w.irregularAnchorPoints.begin(), w.irregularAnchorPoints.end());
    capture.irregularPath = w.irregularPath;
    capture.irregularPathClosed = w.irregularPathClosed;
    capture.fixedPolygonSides = w.fixedPolygonSides;
    for (double r : w.cornerRadii) capture.cornerRadii.append(r);
  }
  const OverlayViewState& s = view.state();
  capture.longEditingScrollOffset = s.live.longEditingScrollOffset;
  capture.longEditingDocumentSize = s.live.longEditingDocumentSize;
  if (s.whiteboard.configured)
    capture.whiteboard = annotation::EditableCapture::Whiteboard{s.whiteboard.scale, s.whiteboard.viewportOffset};
  for (const annotation::VexmoraWatermarkPreset& preset : watermark.presets) {
    const bool needsPicture = preset.kind == annotation::kWatermarkKindImage && preset.editableImageData.isEmpty();
    capture.watermarkPictures.append(
        needsPicture ? captureSeams(view).toolbar->cachedImageForWatermarkPreset(view, preset) : QImage());
  }
  return capture;
}

void applyRestoredCapture(OverlayView& view, const annotation::RestoredCapture& restored) {
  view.state().live.longEditingScrollOffset = restored.longEditingScrollOffset;
  view.updateLongEditingViewport();
  OverlayWindow* window = view.parentWindow();
  if (!window) return;
  if (restored.irregularMode) window->setIrregularMode(*restored.irregularMode);
  OverlayWindowState& w = window->state();
  w.irregularAnchorPoints.assign(restored.irregularAnchors.begin(), restored.irregularAnchors.end());
  w.irregularPathClosed = restored.irregularPathClosed;
  window->setFixedPolygonSides(restored.fixedPolygonSides);
  w.cornerRadii.clear();
  for (const QVariant& r : restored.cornerRadii) w.cornerRadii.push_back(r.toDouble());
  switch (restored.path) {
    case annotation::RestoredCapture::Path::Kept:
      break;
    case annotation::RestoredCapture::Path::RebuiltFromAnchors: {
      SelectionShapeState shape = view.shapeState();
      rebuildPenIrregularPath(shape);
      view.applyShapeState(shape);
      break;
    }
    case annotation::RestoredCapture::Path::Replaced:
      w.irregularPath = restored.irregularPath;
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
  if (!editor->restoreEditableState(data, now, restored)) return false;
  if (restored && attached) applyRestoredCapture(view, *restored);
  editor->ensureMosaicPreviewIfNeeded();
  return true;
}

}  // namespace vex::capture
