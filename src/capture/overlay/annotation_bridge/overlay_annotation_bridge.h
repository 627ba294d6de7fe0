#pragma once
// The annotation editor plugged into the capture view. Each capture view owns
// one AnnotationEditor, made with the view and freed at its teardown. The editor works in place on
// the view's state().model, state().tools and state().edit, the one copy of the
// items, the tool state and the edit in progress, so the view's drawing, the
// final image and the toolbar all see what the editor changed.
//
// The view and the toolbar call the editor directly (OverlayView::annotationEditor,
// annotationEditorForView); the bridge keeps the pointer routing that is more
// than one call of the editor, the snapshot's editor-only parts and the brush ring.
// The repaints the editor asks for are gathered and made once on the next turn
// of the event loop. Main thread only.

#include "capture/overlay/overlay_seams.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>

#include <chrono>
#include <memory>
#include <optional>

class QPainter;

namespace vex::annotation {
class AnnotationEditor;
}

namespace vex::capture {

class OverlayView;
struct AnnotationEditorSession;

// The editor's half of the capture view's pointer routing.
class OverlayAnnotationBridge final : public AnnotationInteraction {
 public:
  // cornerReadoutHold: how long the corner-radius readout stays after its
  // label was copied.
  explicit OverlayAnnotationBridge(std::chrono::milliseconds cornerReadoutHold = std::chrono::seconds(3))
      : cornerReadoutHold_(cornerReadoutHold) {}

  bool continueItemDrag(OverlayView& view, QPointF documentPoint) override;
  void beginAnnotation(OverlayView& view, QPointF documentPoint) override;
  bool handleMouseUp(OverlayView& view, QPointF documentPoint) override;
  void pointerMoved(OverlayView& view, QPointF documentPoint) override;
  void completeRenderSnapshot(const OverlayView& view, annotation::RenderSnapshot& snapshot) override;
  std::unique_ptr<AnnotationEditSession> openEditSession(OverlayView& view) override;
  void updateWhiteboardSnapshot(OverlayView& view) override;
  // The readout stays for the bridge's hold.
  void restartCornerReadoutTimer(OverlayView& view) override;

  // The brush ring under the pointer; the view draws it from
  // state().mosaic.brushIndicatorCircle on a layer above the selection chrome.
  void showBrushIndicator(OverlayView& view, QPointF documentPoint, bool eraser) override;
  void clearBrushIndicator(OverlayView& view) override;

 private:
  std::chrono::milliseconds cornerReadoutHold_;
};

// Paints the brush ring (no fill, a 1.5 pt near-white stroke) for a circle in
// view points (y up) onto a painter in widget coordinates of a view of the given height.
void paintBrushIndicatorRing(QPainter& painter, const QRectF& viewCircle, double viewHeight);

// Puts the bridge into the seams as the captures' annotation interaction and
// inline text editor; the other collaborators stay as they are.
void addOverlayAnnotationBridge(OverlayCollaborators& seams);

// The view's editor, made on first use. A capture closed while a call into it
// runs keeps it until that turn of the event loop is over.
annotation::AnnotationEditor& annotationEditorForView(OverlayView& view);

// The view's editor's items and watermark settings as an editable state,
// around the capture's selection, its shape and the long image's scroll
// position; none when it cannot be built. (Reading one back is
// restoreEditableState in capture/overlay/editable_capture.h.)
std::optional<QByteArray> serializeEditableState(OverlayView& view);

// How many capture views hold an editor right now (tests check teardown frees them).
size_t liveAnnotationEditorCount();

}  // namespace vex::capture
