// The editor's host over a capture view: what the editor reads of the view,
// its window and the toolbar, and the repaints it asks for.
#include "capture/overlay/annotation_bridge/overlay_annotation_host.h"

#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "annotation/editor/annotation_editor.h"
#include "annotation/hit_testing/annotation_hit_testing.h"
#include "annotation/editor/text_editing_rules.h"
#include "annotation/hit_testing/whiteboard_viewport.h"
#include "capture/output/final_image.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/annotation_bridge/overlay_inline_text_editor.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/selection_shape.h"

#include "platform/screen/coordinate_spaces.h"

#include <QObject>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vex::capture {

namespace {

// Built afresh from the view's state on each call, so a conversion uses the zoom and scroll of
// that moment and nothing has to be kept in step.
annotation::WhiteboardViewport viewportOf(const OverlayViewState& s) {
  annotation::WhiteboardViewport v;
  v.scale = s.whiteboard.scale;
  v.offset = annotation::toPlanePoint(s.whiteboard.viewportOffset);
  return v;
}

// Snapshot device pixels per view point (the snapshot fills the view).
double snapshotScaleOf(const QImage& snapshot, const OverlayView& view) {
  // A snapshot 3840 pixels wide over a view 1920 points wide gives 2.0. A view without width or a
  // null snapshot gives 1.0, which also avoids a division by zero.
  return view.width() > 0 && !snapshot.isNull() ? double(snapshot.width()) / view.width() : 1.0;
}

}  // namespace

OverlayAnnotationHost::OverlayAnnotationHost(OverlayView& view) : view_(&view) {}

// A repaint already queued still runs after this: it clears its flag, finds no view and stops. The
// other methods test the view or the window first and fall back to a neutral answer.
void OverlayAnnotationHost::detach() {
  view_ = nullptr;
  pending_ = {};
}

// Merges a request into the pending batch instead of painting at once. Flags are or-ed and areas
// united, so ten small areas from one drag event end as one rectangle around them all.
void OverlayAnnotationHost::requestRepaints(const PendingRepaints& r) {
  if (!view_) return;
  pending_.chrome = pending_.chrome || r.chrome;
  pending_.wholeCanvas = pending_.wholeCanvas || r.wholeCanvas;
  // An empty area is kept out of the union, since QRectF would stretch the result to a zero-sized
  // rectangle's position if that rectangle were not null.
  if (!r.canvasArea.isEmpty())
    pending_.canvasArea = pending_.canvasArea.isEmpty() ? r.canvasArea : pending_.canvasArea.united(r.canvasArea);
  // One queued call serves the whole batch; later requests of the same turn only add to what it
  // will find.
  if (repaintQueued_) return;
  repaintQueued_ = true;
  QMetaObject::invokeMethod(&repaintContext_, [this] { makePendingRepaints(); }, Qt::QueuedConnection);
}

void OverlayAnnotationHost::makePendingRepaints() {
  // Cleared before any work, so a request raised by the calls below queues a new turn instead of
  // being lost.
  repaintQueued_ = false;
  // The batch is taken out and the member emptied in one step; requests arriving during the
  // repaint collect in a fresh batch.
  const PendingRepaints r = std::exchange(pending_, {});
  if (!view_) return;
  if (r.chrome) view_->refreshSelectionOverlay();
  // The canvas covers the selection only while it has something to show: an
  // item that appears without a change of the selection chrome (a sticker
  // placed by a click) gives it its frame here.
  if (!r.chrome) view_->layoutAnnotationCanvasIfNeeded();
  // Looked up after the chrome and layout calls, so that the canvas frame read below is the one
  // they left.
  auto* canvas = view_->annotationCanvas();
  if (!canvas) return;
  if (r.wholeCanvas) {
    canvas->setNeedsDisplay(true);
  } else if (!r.canvasArea.isEmpty()) {
    // The area arrives in view points and the canvas wants its own: with the canvas frame at (100,
    // 50), an area at (120, 90) becomes (20, 40).
    canvas->setNeedsDisplayInRect(r.canvasArea.translated(-canvas->viewFrame().topLeft()));
  }
}

// Read from the window's state, not the view's; without a window the rectangle is empty.
QRectF OverlayAnnotationHost::selectedRect() const { return window() ? window()->state().selectedRect() : QRectF(); }

QRectF OverlayAnnotationHost::annotationWorkingRect() const {
  if (!view_) return {};
  const auto viewport = viewportOf(view_->state());
  // A null viewport tells the shared function that no whiteboard is in use. The namespace is
  // spelled out because this method's own name hides the free function.
  return annotation::toQRectF(vex::capture::annotationWorkingRect(
      view_->shapeState(), view_->state().whiteboard.configured ? &viewport : nullptr,
      annotation::toPlaneRect(view_->viewBounds())));
}

bool OverlayAnnotationHost::selectionContainsPoint(QPointF point) const {
  return view_ && vex::capture::selectionContainsPoint(view_->shapeState(), annotation::toPlanePoint(point),
                                                       view_->state().whiteboard.configured);
}

// The mode crosses the interface as a plain int, and 0 also stands for having no window.
int OverlayAnnotationHost::currentMode() const {
  return window() ? static_cast<int>(window()->state().shape.currentMode) : 0;
}

bool OverlayAnnotationHost::windowVisible() const { return view_ && window() && window()->isVisible(); }

double OverlayAnnotationHost::backingScaleFactor() const { return view_ ? view_->devicePixelRatioF() : 1.0; }

void OverlayAnnotationHost::showModeIndicatorMessage(const QString& text) {
  if (auto* w = window()) {
    if (auto* indicator = w->modeIndicator()) indicator->showText(text);
  }
}

// Gathers the inputs for the shared image function from the view and its window. The desktop
// snapshot goes in each time; a long edit or a whiteboard adds its own source. Without a view or
// window the image is null.
QImage OverlayAnnotationHost::captureCurrentSelectionImage() {
  if (!view_ || !window()) return {};
  FinalImageInputs inputs;
  inputs.shape = view_->shapeState();
  const auto& live = view_->state().live;
  inputs.desktopSnapshot = window()->desktopSnapshot();
  // A long edit is tested first, so it wins if a whiteboard is configured as well.
  if (live.longEditingActive) {
    inputs.longEditing = LongEditingInputs{view_->resources().longEditingImage, live.longEditingPixelsPerPoint,
                                           live.longEditingScrollOffset, live.longEditingDocumentSize,
                                           live.longScrollHorizontal};
  } else if (view_->state().whiteboard.configured) {
    inputs.selectionImage = view_->copyWhiteboardImageForViewRect(window()->state().selectedRect());
  }
  inputs.snapshotScale = snapshotScaleOf(inputs.desktopSnapshot, *view_);
  return vex::capture::captureCurrentSelectionImage(inputs);
}

// Copies the pixels shown under a view rectangle. On a whiteboard the result is one pixel from the
// rectangle's centre, whatever its size; otherwise it is the matching part of the desktop
// snapshot. Null means there was nothing to copy.
QImage OverlayAnnotationHost::copyImageForViewRect(const QRectF& viewRect) {
  if (!view_ || !window()) return {};
  if (view_->state().whiteboard.configured) {
    // The whiteboard shows its background and source image, not the desktop;
    // its copy takes at least 2 x 2 points, of which the middle pixel is wanted.
    const QPointF c = viewRect.center();
    // At two pixels per point the 2 x 2 point area comes back as 4 x 4 pixels, and pixel (2, 2) is
    // taken.
    const QImage area = view_->copyWhiteboardImageForViewRect(QRectF(c.x() - 1, c.y() - 1, 2, 2));
    return area.isNull() ? QImage() : area.copy(area.width() / 2, area.height() / 2, 1, 1);
  }
  const QImage& snapshot = window()->desktopSnapshot();
  if (snapshot.isNull()) return {};
  const double s = snapshotScaleOf(snapshot, *view_);
  // In a view 1080 points high, a rectangle at y 1000 with height 20 has its top 60 points below
  // the view's top edge.
  const double topFromTop = view_->height() - (viewRect.y() + viewRect.height());  // view space is y up
  // The origin rounds down and the size to the nearest, but at least one pixel: at scale 2, x 10.4
  // with width 0.2 gives column 20 and width 1, not 0.
  const QRect pixels(static_cast<int>(std::floor(viewRect.x() * s)), static_cast<int>(std::floor(topFromTop * s)),
                     std::max(1, static_cast<int>(std::lround(viewRect.width() * s))),
                     std::max(1, static_cast<int>(std::lround(viewRect.height() * s))));
  // A rectangle reaching past the snapshot's edge gives a smaller image than asked for; one wholly
  // outside gives a null image.
  const QRect inside = pixels.intersected(snapshot.rect());
  return inside.isEmpty() ? QImage() : snapshot.copy(inside);
}

void OverlayAnnotationHost::annotationCanvasNeedsDisplay() { requestRepaints({false, true, {}}); }

void OverlayAnnotationHost::annotationCanvasNeedsDisplayInRect(const QRectF& viewRect) {
  requestRepaints({false, false, viewRect});
}

void OverlayAnnotationHost::selectionChromeNeedsDisplay() { requestRepaints({true, false, {}}); }

// Stores the circle in the view's state, where the ring layer's painter reads it, and repaints
// just the old and new places. No circle takes the ring away.
void OverlayAnnotationHost::setBrushIndicatorCircle(std::optional<QRectF> circle) {
  if (!view_) return;
  std::optional<QRectF>& shown = view_->state().mosaic.brushIndicatorCircle;
  if (shown == circle) return;
  // The old ring's place is worked out before the state is overwritten; without it the previous
  // ring would stay on screen.
  QRectF dirty = shown ? view_->widgetRectForViewRect(*shown) : QRectF();
  shown = circle;
  if (circle) dirty = dirty.united(view_->widgetRectForViewRect(*circle));
  VexmoraLayerHostView* layer = ringLayer();
  if (!layer) return;
  // The stroke's half width and its antialiasing reach past the bounds.
  layer->update(dirty.adjusted(-3, -3, 3, 3).toAlignedRect());
}

void OverlayAnnotationHost::toolStateChanged() {
  if (view_) captureSeams(*view_).toolbar->toolStateChanged(*view_);
}

QImage OverlayAnnotationHost::selectedStickerImage() const {
  return view_ ? captureSeams(*view_).toolbar->selectedStickerImage(*view_) : QImage();
}

void OverlayAnnotationHost::setStickerPickerVisible(bool visible) {
  if (view_) captureSeams(*view_).toolbar->setStickerPickerVisible(*view_, visible);
}

void OverlayAnnotationHost::activateAnnotationTool(int tool) {
  if (view_) captureSeams(*view_).toolbar->activateAnnotationTool(*view_, tool);
}

void OverlayAnnotationHost::setClosedHandCursor() {
  if (view_) view_->setCursor(Qt::ClosedHandCursor);
}

void OverlayAnnotationHost::presentInlineTextEditor(const annotation::AnnotationItem& workingCopy) {
  if (view_) vex::capture::presentInlineTextEditor(*view_, workingCopy);
}

void OverlayAnnotationHost::layoutInlineTextEditor(const annotation::AnnotationItem& workingCopy) {
  if (!view_) return;
  const annotation::TextBox box = annotation::textBoxGeometry(workingCopy);
  // The text box's y runs opposite to the document's, so a centre at y 40 is converted as -40
  // before the whiteboard's zoom and offset are applied.
  const QPointF centre = whiteboardViewPointForDocumentPoint(QPointF(box.centerX, -box.centerY));
  // The floor keeps a zero or negative zoom from reaching the layout. Without a whiteboard the
  // scale is 1, whatever the state holds.
  const double scale = whiteboardConfigured() ? std::max(whiteboardScale(), 0.000001) : 1.0;
  vex::capture::layoutInlineTextEditor(*view_, workingCopy, annotation::inlineEditorLayout(box, centre, scale), scale);
}

void OverlayAnnotationHost::dismissInlineTextEditor() {
  if (view_) vex::capture::dismissInlineTextEditor(*view_);
}

// No value means there is no editor to read, which differs from an open editor holding an empty
// text.
std::optional<QString> OverlayAnnotationHost::inlineTextEditorText() const {
  return view_ ? vex::capture::inlineTextEditorText(*view_) : std::nullopt;
}

// The colour passed in is not used: the layout takes the colour from the edited item, so the item
// must carry its new colour before this is called.
void OverlayAnnotationHost::setEditorTextColor(uint32_t) {
  if (view_ && view_->state().edit.interaction().editingTextAnnotation())
    layoutInlineTextEditor(*view_->state().edit.interaction().editingTextAnnotation());
}

void OverlayAnnotationHost::setColorPaletteVisible(bool visible) {
  if (view_) captureSeams(*view_).toolbar->setColorPaletteVisible(*view_, visible);
}

void OverlayAnnotationHost::showWhiteboardControls() {
  if (view_) captureSeams(*view_).toolbar->showWhiteboardControls(*view_);
}

void OverlayAnnotationHost::deactivateActiveTool() {
  if (!view_) return;
  auto& toolbar = *captureSeams(*view_).toolbar;
  if (toolbar.hasActiveToolbarTool(*view_)) toolbar.deactivateActiveTool(*view_);
}

void OverlayAnnotationHost::showInitialShortcutGuide() {
  if (view_) captureSeams(*view_).colorPicker->showInitialShortcutHud(*view_);
}

// A host without a view reports busy, so a late double-click finds no capture ready for it.
bool OverlayAnnotationHost::captureBusyForDoubleClick() const {
  if (!view_) return true;
  const OverlayViewState& s = view_->state();
  return s.live.longCaptureActive || s.live.gifCaptureActive || s.selection.isDragging ||
         s.selection.isAdjustingSelection;
}

void OverlayAnnotationHost::bringCaptureWindowForward() {
  // The input method's candidate window stays above while it composes.
  if (view_ && captureSeams(*view_).textEditor->isComposing(*view_)) return;
  if (window() && window()->isVisible()) window()->orderFront(true);
}

bool OverlayAnnotationHost::whiteboardConfigured() const { return view_ && view_->state().whiteboard.configured; }

// Gives the stored scale even when no whiteboard is configured; callers that care test
// whiteboardConfigured() first.
double OverlayAnnotationHost::whiteboardScale() const { return view_ ? view_->state().whiteboard.scale : 1.0; }

// Without a whiteboard, document and view points are the same and the point passes through
// unchanged. whiteboardDocumentPointForViewPoint goes the other way under the same rule.
QPointF OverlayAnnotationHost::whiteboardViewPointForDocumentPoint(QPointF point) const {
  if (!whiteboardConfigured()) return point;
  const auto v = annotation::whiteboardViewPointForDocumentPoint(viewportOf(view_->state()),
                                                                 annotation::toPlanePoint(point));
  return {v.x, v.y};
}

QPointF OverlayAnnotationHost::whiteboardDocumentPointForViewPoint(QPointF point) const {
  if (!whiteboardConfigured()) return point;
  const auto d = annotation::whiteboardDocumentPointForViewPoint(viewportOf(view_->state()),
                                                                 annotation::toPlanePoint(point));
  return {d.x, d.y};
}

OverlayWindow* OverlayAnnotationHost::window() const { return view_ ? view_->parentWindow() : nullptr; }

VexmoraLayerHostView* OverlayAnnotationHost::ringLayer() {
  if (!view_) return nullptr;
  if (!ringLayer_) {
    // The painter holds its own guarded pointer to the view and not the host, so it does not
    // depend on the host still being there when it paints.
    QPointer<OverlayView> view = view_;
    ringLayer_ = new VexmoraLayerHostView(view_, [view](QPainter& p) {
      if (!view || !view->state().mosaic.brushIndicatorCircle) return;
      // A new selection, Esc or a tool change drops the tool without asking
      // the editor to take its ring away: no ring outlives its tool.
      const auto tool = view->state().tools.activeTool;
      if (tool != annotation::kToolMosaic && tool != annotation::kToolEraser) return;
      paintBrushIndicatorRing(p, *view->state().mosaic.brushIndicatorCircle, view->height());
    });
    ringLayer_->show();
  }
  // The size is brought up to date here, on a ring change, so the layer follows a resized view the
  // next time the circle changes.
  if (ringLayer_->geometry() != view_->rect()) ringLayer_->setGeometry(view_->rect());
  // Raised on each use, because a sibling widget shown or raised since would otherwise cover the
  // ring.
  ringLayer_->raise();
  return ringLayer_;
}

}  // namespace vex::capture
