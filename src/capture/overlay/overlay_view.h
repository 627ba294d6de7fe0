#pragma once
// The content view of a capture window: it shows the frozen snapshot, dims
// everything outside the selection, hosts the annotation canvas and the chrome,
// and turns pointer, wheel and key events into changes of the capture's state
// (OverlayViewState and its window's OverlayWindowState). View space is y up;
// Qt's y-down widget space is converted at the event and paint boundary only.

#include "annotation/hit_testing/annotation_hit_testing.h"
#include "annotation/render/edit_session_snapshot.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_view_shell_preview.h"
#include "capture/overlay/state/edit_reset.h"
#include "capture/overlay/state/overlay_view_state.h"
#include "capture/selection/selection_chrome.h"
#include "capture/selection/selection_shape.h"

#include <QImage>
#include <QPointer>
#include <QColor>
#include <QWidget>

#include <optional>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace vex::capture {

class Capture;
class OverlayWindow;
class VexmoraAnnotationCanvasView;
using annotation::toPlanePoint;
using annotation::toPlaneRect;
using annotation::toQPointF;
using annotation::toQRectF;
class VexmoraLayerHostView;
class VexmoraWhiteboardContentView;

class OverlayView final : public QWidget {
  Q_OBJECT

 public:
  // The seams are those of the capture the view is made for: the view starts
  // before its capture exists and takes its starting watermark and editor from them.
  OverlayView(OverlayWindow* parentWindow, const QRectF& frame, const QImage& desktopSnapshot,
              const OverlayCollaborators& seams);
  ~OverlayView() override;

  OverlayViewState& state() { return state_; }
  const OverlayViewState& state() const { return state_; }
  OverlayWindow* parentWindow() const;
  // The capture this view shows, none once it ended (or for a view its
  // window replaced with the next capture's).
  Capture* capture() const;
  VexmoraAnnotationCanvasView* annotationCanvas() const { return annotationCanvas_; }
  VexmoraWhiteboardContentView* whiteboardContentView() const { return whiteboardContentView_; }
  OverlayViewResources& resources() { return resources_; }
  // The capture's edit session, made with the view; none once torn down.
  AnnotationEditSession* editSession() const { return editSession_.get(); }
  void setEditSession(std::unique_ptr<AnnotationEditSession> session);
  // The session let go last in this turn of the event loop (none after it):
  // what still runs in this turn keeps working with it.
  AnnotationEditSession* releasedEditSession() const {
    return releasedEditSessions_.empty() ? nullptr : releasedEditSessions_.back().get();
  }
  // The editor of this view's annotations: the edit session's, made on first
  // use for a view that came before the annotation interaction, else the one
  // let go in this turn (it reaches nothing of the view); none when no
  // annotation interaction is installed.
  annotation::AnnotationEditor* annotationEditor();

  // The view's size in points; bounds are (0, 0, width, height), y up.
  QRectF viewBounds() const;
  QPointF viewPointForWidgetPoint(QPointF widgetPoint) const;
  QRectF widgetRectForViewRect(const QRectF& viewRect) const;
  QPointF flipPointToCG(QPointF viewPoint) const;
  QRectF selectedRectInScreenCoordinates() const;
  // A rectangle in global display coordinates (top-left of the primary screen) in view points.
  QRectF convertScreenRectToView(const QRectF& displayRect) const;

  bool shouldShowResizeHandles() const;
  // What the view adds to the window's selection shape: its size and whether
  // a new selection is being dragged out. The shape operations change the
  // window's shape in place with it.
  SelectionViewFrame viewFrame() const;
  // A copy of the window's shape with the view's frame, for the code that
  // only reads the selection (the chrome, hit tests, the output).
  SelectionShapeState shapeState() const;
  // Moves a finished selection by a delta in view points with everything on
  // it: its shape, the items and their records, the stroke in progress. The
  // one move of the pointer and of the arrow keys.
  void moveCompletedSelectionBy(QPointF delta);
  SelectionChromeInput chromeInput() const;
  // Recomputes the selection chrome; its last step refreshes the device
  // frame's preview layer.
  void refreshSelectionOverlay();
  // Gives the annotation canvas the frame its content needs, when it has
  // another (it has none while there is nothing to draw).
  void layoutAnnotationCanvasIfNeeded();
  // What a passive hint over the capture keeps clear of, in Qt global
  // coordinates: the selection (or the creation drag's rectangle, or the
  // region a live capture records) grown by the reach of its handles, and
  // its size label; the whole window while a pin is edited in place.
  std::vector<QRectF> selectionMarksForHints() const;
  // The preview of the chosen device frame around the selection: drawn again
  // when what it shows changed, cleared and hidden when no frame shows (no
  // frame chosen, a selection under 2 x 2 points, a live capture running).
  void updateShellChromePreview();
  // None once the view is torn down.
  const ShellPreviewLayer* shellPreviewLayer() const { return shellPreviewLayer_.get(); }
  bool dismissCaptureOverlayForEscape();
  // An Esc closes an open picker of the toolbar before anything else of the
  // capture, also while a text is typed (the text stays); not while a colour
  // is being picked, which that Esc ends. False when it closed nothing.
  bool closeOpenPickerForEscape();
  // Ends the eyedropper: the colour HUD goes and the palette comes back.
  void endColorPicking();
  bool confirmDiscardAnnotations();
  void resetToInitialCaptureState();
  // The one reset of the edit (items, picked items, gesture) and, as its rule
  // says, of the selection; the callers add what is theirs alone.
  void resetEdit(EditReset reset);
  void stopCaptureTimer();
  // Frees what the capture holds; safe to run more than once.
  void teardownResources();
  bool teardownDone() const { return teardownCount_ > 0; }

  // Pointer helpers of the input routing.
  bool beginSelectionAdjustmentAtPoint(QPointF documentPoint);
  void resetCornerScrollState();
  bool canMovePinnedEditingViewport() const;
  // The document point of a view point (the whiteboard maps it when configured).
  QPointF documentPointForViewPoint(QPointF viewPoint) const;
  // Sets the pointer cursor for a document point (handles, items, tools).
  void updateSelectionCursorAtDocumentPoint(QPointF documentPoint);
  // The whiteboard's wheel zoom about a view point (delta in wheel lines);
  // true when the whiteboard took the event.
  bool zoomWhiteboardAtPoint(QPointF viewPoint, double delta);
  void applyWhiteboardViewportTransform();
  // The pan of the whiteboard by a drag: each step, and the release's last
  // step with the redraws a drag skips.
  void updateWhiteboardSourceDragAtPoint(QPointF viewPoint);
  void finishWhiteboardSourceDragAtPoint(QPointF viewPoint);
  // Mode 6: the highlighted window or the selection becomes the whiteboard's
  // source image; false (nothing changed) when there is no usable region.
  bool configureWhiteboardFromSelection();
  // A press or selection that found nothing to make the whiteboard of: a
  // beep, which many desktops silence, and a toast that says why.
  void reportNoWhiteboardSource();
  // The whiteboard's source rectangle in view points, through the viewport.
  QRectF whiteboardSourceViewRect() const;
  // What the whiteboard shows in a view rectangle (background and source
  // image, no annotations) at the snapshot's pixel density; null when none.
  QImage copyWhiteboardImageForViewRect(const QRectF& viewRect) const;
  // The selection read from the live screen, for captures without a frozen
  // snapshot: every capture window leaves the screen first. A failure is
  // logged, the windows come back and the image is null.
  QImage captureLiveSelectionImage();
  // An Alt (Option) key went down or up.
  void flagsChanged(bool optionDown);

  // Long-image editing: the capture window becomes a viewport onto the image
  // (one window's worth of it), on which the annotation tools work. True when
  // editing started and the toolbar is up.
  bool beginLongImageEditing(const QImage& image);
  void updateLongEditingViewport();
  void applyLongEditingScrollOffset(QPointF offset);
  void scrollLongEditingViewportWithEvent(const QWheelEvent& event);
  // The scroller along the viewport's right edge (bottom edge for horizontal
  // captures); hidden when the whole document fits.
  void updateLongEditingScroller();
  // A press or drag on the scroller (QAbstractSlider::SliderAction).
  void longEditingScrollerChanged(int sliderAction);
  // A capture edited inside its pin shows no selection chrome of its own.
  void hideSelectionChromeLayers();
  // The timed capture's final grab: the chrome leaves the screen and comes back.
  void showSelectionChromeLayers();

  // What every drawing of the edit session (screen, final image, GIF) takes
  // from the capture: the selection, the mode, the scale and the watermark's pictures.
  annotation::SnapshotOptions snapshotOptions(annotation::SnapshotTarget target, double backingScale);
  // Draws the annotations and the item being drawn, shifted by the canvas's origin.
  void drawAnnotationPreviewInContext(QPainter& painter, QPointF offset);
  void paintSelectionChrome(QPainter& painter);

  // Counts paints that showed the frozen snapshot (tests and the benchmark wait for the first).
  uint64_t snapshotPaintCount() const { return snapshotPaints_; }
  // What the view shows at `viewRect`, as a picture for a hint drawn over it;
  // that paint is not one of the window's own.
  QImage grabForBackdrop(const QRect& viewRect);
  // The colour of the first frame when it is the frozen screen dimmed all
  // over (a frozen capture without a selection, before its first paint): the
  // window can show it from the screen below it, in the display server, while
  // the first paint fills a new backing store. Nothing otherwise.
  std::optional<QColor> wholeScreenDimBeforeFirstPaint() const;
  void setSnapshotPaintedCallback(std::function<void(OverlayView*)> callback) { snapshotPainted_ = std::move(callback); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool forwardKeyToFocusedField(QKeyEvent* event);
  bool isCaptureShortcutOverText(const QKeyEvent& event) const;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class OverlayWindow;
  void mouseDown(QMouseEvent* event, int clickCount);
  void rightMouseDown(QMouseEvent* event);
  void otherMouseDown(QMouseEvent* event);
  void mouseDragged(QMouseEvent* event);
  void mouseUp(QMouseEvent* event);
  void startNewSelection(QPointF documentPoint);
  void pickSelectionForMove(QPointF documentPoint);
  void layoutAnnotationCanvas();

  OverlayViewState state_;
  OverlayViewResources resources_;
  QPointer<OverlayWindow> parentWindow_;
  QImage snapshot_;  // shared with the window's snapshot (implicitly shared pixels)
  VexmoraWhiteboardContentView* whiteboardContentView_ = nullptr;
  VexmoraAnnotationCanvasView* annotationCanvas_ = nullptr;
  VexmoraLayerHostView* chromeHostView_ = nullptr;
  std::unique_ptr<ShellPreviewLayer> shellPreviewLayer_;
  std::unique_ptr<AnnotationEditSession> editSession_;
  // Sessions let go in this turn of the event loop: a call into one may still
  // be running (it closed the capture), so they are freed on the next turn.
  std::vector<std::unique_ptr<AnnotationEditSession>> releasedEditSessions_;
  int teardownCount_ = 0;
  bool escapeReferenceReturned_ = false;
  uint64_t snapshotPaints_ = 0;
  bool paintingForBackdrop_ = false;
  std::function<void(OverlayView*)> snapshotPainted_;
};

}  // namespace vex::capture
