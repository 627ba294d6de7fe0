#pragma once
// The annotation editor plugged into the capture view. Each capture view owns
// one AnnotationEditor, made with the view and freed at its teardown. The editor works in place on
// the view's state().model, state().tools and state().edit, the one copy of the
// items, the tool state and the edit in progress, so the view's drawing, the
// final image and the toolbar all see what the editor changed.
//
// For the toolbar and the keyboard:
//   undoLastAnnotation(view) / redoLastAnnotation(view)  -- the undo and redo commands
//   moveCompletedSelectionByDelta(view, delta)           -- moving the selection with the keyboard
//   editableStateForView(view)                           -- the artifact's editable document
//   annotationEditorForView(view)                        -- the editor itself (styles, mosaic modes, ...)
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

  bool handleItemMouseDown(OverlayView& view, QPointF documentPoint) override;
  bool continueItemDrag(OverlayView& view, QPointF documentPoint) override;
  void beginAnnotation(OverlayView& view, QPointF documentPoint) override;
  bool pickAnnotationColorAtPoint(OverlayView& view, QPointF viewPoint) override;
  void finishLineDrawing(OverlayView& view) override;
  void updateAnnotation(OverlayView& view, QPointF documentPoint) override;
  bool handleMouseUp(OverlayView& view, QPointF documentPoint) override;
  bool shouldCopyOnDoubleClick(OverlayView& view, QPointF documentPoint) override;
  void pointerMoved(OverlayView& view, QPointF documentPoint) override;
  bool moveCompletedSelection(OverlayView& view, QPointF delta) override;
  void completeRenderSnapshot(const OverlayView& view, annotation::RenderSnapshot& snapshot) override;
  std::unique_ptr<AnnotationEditSession> openEditSession(OverlayView& view) override;
  bool restoreEditableState(OverlayView& view, const QByteArray& data) override;

  bool adjustSelectedItemCornerRadiusAtPoint(OverlayView& view, QPointF documentPoint, double delta, bool precise,
                                             int phase) override;

  // The wheel over the selection: size and, with Alt, opacity.
  annotation::ToolbarActionId activeAnnotationWheelAction(const OverlayView& view) const override;
  void adjustStrokeSizeForAction(OverlayView& view, annotation::ToolbarActionId action, double delta, bool precise,
                                 int phase) override;
  void adjustOpacityForAction(OverlayView& view, annotation::ToolbarActionId action, double delta, bool precise,
                              int phase) override;

  // The capture window's keyboard map.
  void deleteSelectedAnnotation(OverlayView& view) override;
  void adjustStepBadgeShapeForDirection(OverlayView& view, int direction) override;
  void adjustArrowStyleForDirection(OverlayView& view, int direction) override;
  void adjustLineStyleForDirection(OverlayView& view, int direction) override;
  void adjustFrameStyleForDirection(OverlayView& view, int direction) override;
  void toggleMosaicMode(OverlayView& view) override;
  void scheduleDebouncedMosaicPreview(OverlayView& view) override;
  void invalidateMosaicPreview(OverlayView& view) override;
  void updateWhiteboardSnapshot(OverlayView& view) override;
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

// Installs the bridge as every capture view's annotation interaction; the
// other collaborators stay as they are.
void installOverlayAnnotationBridge();

// The view's editor, made on first use. A capture closed while a call into it
// runs keeps it until that turn of the event loop is over.
annotation::AnnotationEditor& annotationEditorForView(OverlayView& view);

// Undo and redo of the toolbar and the keyboard: an item being drawn is
// dropped first; with nothing left to undo, the active tool is left.
void undoLastAnnotation(OverlayView& view);
void redoLastAnnotation(OverlayView& view);

// Moves a finished selection (at least 2 x 2 pt) by a delta in view points with
// everything on it: a pen path's anchors or the freehand path, the annotations,
// their undo and redo records and the stroke in progress. For the arrow keys.
void moveCompletedSelectionByDelta(OverlayView& view, QPointF delta);

// The capture's editable document for its artifact: the items, the watermark
// settings and the selection's shape; none when it cannot be built (the
// artifact then goes out without one).
std::optional<QByteArray> editableStateForView(OverlayView& view);
// Re-editing: a document read back into the view; false (the view unchanged)
// when it is refused.
bool restoreEditableStateInView(OverlayView& view, const QByteArray& data);

// How many capture views hold an editor right now (tests check teardown frees them).
size_t liveAnnotationEditorCount();

}  // namespace vex::capture
