// The whiteboard edit probe of the "whiteboard-memory" diagnostic: a real
// whiteboard capture is configured from a rectangle, then text editing, an
// added frame, a zoom, a pan, the saved editable state and the picture of
// the viewport are checked against each other.

#include "selftest/self_test_whiteboard.h"

#include "annotation/editor/annotation_editor.h"
#include "annotation/model/annotation_item.h"
#include "annotation/model/editable_state.h"
#include "annotation/render/text_fonts.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/annotation_bridge/overlay_inline_text_editor.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"

#include <QCoreApplication>

#include <cmath>

namespace vex::selftest {

namespace {

bool near(double a, double b) { return std::abs(a - b) <= 0.01; }
bool near(QPointF a, QPointF b) { return near(a.x(), b.x()) && near(a.y(), b.y()); }

// View points are document points through the whiteboard's viewport.
QPointF viewPointOf(const capture::OverlayView& view, QPointF documentPoint) {
  const capture::WhiteboardState& w = view.state().whiteboard;
  return documentPoint * (w.scale > 0 ? w.scale : 1.0) + w.viewportOffset;
}

struct Unchanged {
  QRectF sourceRect;
  QList<annotation::AnnotationItem> annotations;
  QList<annotation::AnnotationTransaction> undo;
  bool holds(const capture::OverlayView& view) const {
    const auto& s = view.state();
    return s.whiteboard.sourceRect == sourceRect && s.model.annotations == annotations && s.model.undoHistory == undo;
  }
};

}  // namespace

bool debugConfigureWhiteboardForRect(capture::OverlayWindow& window, const QRectF& rect) {
  capture::OverlayView* view = window.overlayView();
  if (window.state().shape.currentMode != capture::kModeWhiteboard || !view) return false;
  const QRectF bounds = view->viewBounds();
  const QRectF cut = rect.normalized() & bounds;
  if (cut.isNull() || cut.width() < 2 || cut.height() < 2) return false;
  // The given rectangle is the region, whatever the pointer last highlighted.
  view->state().recognition.highlight.highlightedRect = {};
  window.state().setSelectedRect(cut);
  view->refreshSelectionOverlay();
  if (!view->configureWhiteboardFromSelection()) return false;

  // The source picture sits in the content view that the viewport transforms.
  capture::VexmoraWhiteboardContentView* content = view->whiteboardContentView();
  if (!content || content->parentWidget() != view || view->resources().whiteboardSourceImage.isNull()) return false;

  // Text: the editor opens where the text starts, over the annotation canvas.
  const QPointF c = bounds.center();
  const QPointF d = view->documentPointForViewPoint(c);
  bool textOK = false;
  capture::annotationEditorForView(*view).beginTextAnnotationAtPoint(d);
  // The editor's repaints (the canvas laid out over the viewport among them)
  // come on the event loop's next turn, as they do before a person sees them.
  QCoreApplication::sendPostedEvents();
  {
    const auto& items = view->state().edit.interaction();
    const QWidget* canvas = view->annotationCanvas();
    if (capture::inlineTextEditorWidget(*view) && items.editingTextAnnotation() && canvas && canvas->width() >= 2 &&
        canvas->height() >= 2) {
      const annotation::TextBox box = annotation::textBoxGeometry(*items.editingTextAnnotation());
      const QPointF centre(box.centerX, -box.centerY);
      const double left = centre.x() - box.width / 2;
      textOK = near(viewPointOf(*view, QPointF(left, centre.y())).x(), c.x());
    }
    capture::annotationEditorForView(*view).cancelTextEditor();
  }

  // A frame around the centre.
  const QPointF start = d - QPointF(24, 18);
  annotation::AnnotationItem frame = annotation::newAnnotation(annotation::AnnotationKind::Frame);
  *frame.frame() = {.start = start, .end = d + QPointF(24, 18), .frameStyle = 0, .cornerRadius = std::nullopt,
                    .cornerRadii = std::nullopt};
  frame.common.strokeWidth = 2.0;
  frame.common.color = annotation::kDefaultAnnotationColor;
  view->state().model.appendAnnotationAndRecord(frame);
  Unchanged before{view->state().whiteboard.sourceRect, view->state().model.annotations,
                   view->state().model.undoHistory};

  // Zoom about the centre: the document point under it stays there.
  view->zoomWhiteboardAtPoint(c, 1);
  const bool zoomOK = before.holds(*view) && near(viewPointOf(*view, d), c);

  // Pan by a drag: everything in the document moves with it.
  const QPointF x0 = viewPointOf(*view, d);
  capture::WhiteboardState& w = view->state().whiteboard;
  w.draggingSource = true;
  w.dragStart = c;
  w.dragStartViewportOffset = w.viewportOffset;
  view->finishWhiteboardSourceDragAtPoint(c + QPointF(37, -29));
  const bool panOK = near(viewPointOf(*view, d) - x0, QPointF(37, -29)) && before.holds(*view);

  // The saved state holds the items in the viewport's view points, strokes scaled by it.
  bool savedOK = false;
  if (const auto data = capture::serializeEditableState(*view)) {
    const auto items = annotation::annotationsInEditableState(*data);
    const annotation::FrameBody* saved = items && !items->isEmpty() ? items->first().frame() : nullptr;
    if (saved && saved->start) {
      savedOK = near(*saved->start, viewPointOf(*view, start)) &&
                near(items->first().common.strokeWidth.value_or(0), 2 * w.scale);
    }
  }

  const QImage picture = view->copyWhiteboardImageForViewRect(QRectF(c - QPointF(32, 32), QSizeF(64, 64)));
  const bool imageOK = !picture.isNull() && picture.width() > 0 && picture.height() > 0;
  return panOK && savedOK && imageOK && zoomOK && textOK;
}

}  // namespace vex::selftest
