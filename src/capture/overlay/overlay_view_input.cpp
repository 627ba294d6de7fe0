// Pointer, wheel and key input of the capture view: presses pick what the drag
// will do (an item, a pen anchor, a selection handle or edge, moving the
// selection, or a new selection), drags continue it, the wheel changes corner
// radii, and the release hands a finished selection to the next step.
#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/text_editing_rules.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/state/overlay_view_input_geometry.h"
#include "capture/overlay/state/overlay_wheel_rules.h"
#include "capture/overlay/overlay_window.h"
#include "capture/selection/pen_path_selection.h"
#include "capture/selection/selection_release.h"
#include "capture/selection/selection_shape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

QPointF clampIntoRect(QPointF p, const QRectF& r) {
  return {std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom())};
}

Qt::CursorShape cursorForHandle(int64_t handle) {
  switch (handle) {
    case 0: case 4: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeBDiagCursor;
    case 1: case 5: return Qt::SizeVerCursor;
    case 3: case 7: return Qt::SizeHorCursor;
    case kMoveSelectionHandle: return Qt::ClosedHandCursor;
    default: return Qt::CrossCursor;
  }
}

bool isPenMode(const OverlayWindowState& w) { return isPenPathMode(w.shape); }

}  // namespace

void OverlayView::resetCornerScrollState() { vex::capture::resetCornerScrollState(state_.selection); }

bool OverlayView::canMovePinnedEditingViewport() const {
  return state_.pinned.editingPinnedArtifact && state_.live.longEditingActive &&
         !captureSeams(*this).toolbar->hasActiveToolbarTool(*this) && parentWindow_ &&
         selectionIsUsable(parentWindow_->state().selectedRect());
}

void OverlayView::pickSelectionForMove(QPointF p) {
  auto& sel = state_.selection;
  sel.selectionSelected = true;
  sel.isAdjustingSelection = true;
  sel.activeHandle = kMoveSelectionHandle;
  sel.adjustStartRect = parentWindow_->state().selectedRect();
  sel.adjustStartPoint = p;
  setCursor(Qt::ClosedHandCursor);
  refreshSelectionOverlay();
}

bool OverlayView::beginSelectionAdjustmentAtPoint(QPointF p) {
  if (!parentWindow_) return false;
  const auto& window = parentWindow_->state();
  const QRectF selection = window.selectedRect();
  auto& sel = state_.selection;
  if (window.selectionSizeLocked) {
    if (!selection.contains(p)) return false;
    pickSelectionForMove(p);
    return true;
  }
  if (!shouldShowResizeHandles()) return false;
  int64_t h = selectionHandleAtPoint(toPlanePoint(p), toPlaneRect(selection));
  if (h == 1 || h == 3 || h == 5 || h == 7) sel.selectedEdge = h;
  if (h < 0) {
    const int64_t edge = selectionEdgeAtPoint(p, selection);
    if (edge >= 0) {
      sel.selectedEdge = edge;
      h = edge;
    }
  }
  if (h < 0) {
    if (!selection.contains(p)) return false;
    sel.selectionSelected = true;
    h = kMoveSelectionHandle;
  }
  sel.isAdjustingSelection = true;
  sel.activeHandle = h;
  sel.adjustStartRect = selection;
  sel.adjustStartPoint = p;
  setCursor(cursorForHandle(h));
  refreshSelectionOverlay();
  if (!state_.pinned.editingPinnedArtifact && h >= 0 && h <= 7)
    captureSeams(*this).colorPicker->updateColorPickerHud(*this);
  return true;
}

void OverlayView::startNewSelection(QPointF p) {
  auto& window = parentWindow_->state();
  auto& sel = state_.selection;
  const OverlayCollaborators seams = captureSeams(*this);
  resetEdit(EditReset::NewSelection);
  sel.startPoint = sel.currentPoint = clampIntoRect(p, viewBounds());
  sel.isDragging = true;
  if (window.shape.currentMode == kModeIrregular) {
    annotation::VectorPath path;
    const QPointF start = flipPointToCG(sel.startPoint);
    path.moveTo({start.x(), start.y()});
    window.shape.irregularPath = path;
  }
  refreshSelectionOverlay();
  seams.colorPicker->updateColorPickerHud(*this);
}

void OverlayView::mouseDown(QMouseEvent* event, int clickCount) {
  if (!parentWindow_) return;
  auto& window = parentWindow_->state();
  auto& sel = state_.selection;
  const OverlayCollaborators seams = captureSeams(*this);
  const QPointF v = viewPointForWidgetPoint(event->position());
  const QPointF p = documentPointForViewPoint(v);
  const int64_t mode = window.shape.currentMode;
  if (state_.live.gifCaptureActive || state_.live.longCaptureActive) return;
  seams.colorPicker->hideColorPickerHud(*this);
  captureSeams(*this).textRecognition->viewPressed(*this);
  if (sel.selectionSelected || sel.selectedEdge >= 0 || sel.selectedCorner >= 0) {
    sel.selectionSelected = false;
    sel.selectedEdge = -1;
    sel.selectedCorner = -1;
    refreshSelectionOverlay();
  }
  if (mode == kModeWhiteboard && !state_.whiteboard.configured) {
    // The press picks the highlighted window as the whiteboard's source.
    if (configureWhiteboardFromSelection()) {
      updateSelectionCursorAtDocumentPoint(documentPointForViewPoint(v));
    } else {
      reportNoWhiteboardSource();
    }
    if (parentWindow_) parentWindow_->orderFront(true);
    return;
  }
  if (state_.live.delayCaptureActive) {
    beginSelectionAdjustmentAtPoint(p);
    return;
  }
  // Inside the selection's shape (a polygon, pen or freehand path), not just its bounding box.
  const bool insideSelection = selectionContainsPoint(shapeState(), toPlanePoint(v), state_.whiteboard.configured);
  if (state_.ocr.ocrToolActive && state_.ocr.hasOcrRegions && insideSelection) {
    state_.ocr.ocrTextSelecting = true;
    state_.ocr.ocrTextStartPoint = state_.ocr.ocrTextCurrentPoint = p;
    captureSeams(*this).textRecognition->updateOcrTextHighlight(*this);
    return;
  }
  if (state_.edit.interaction().annotationColorPicking) {
    // The eyedropper: a picked colour ends the picking and brings the palette back.
    annotation::AnnotationEditor* editor = annotationEditor();
    if (editor && editor->pickAnnotationColorAtPoint(v)) endColorPicking();
    return;
  }
  if (state_.ocr.ocrToolActive) return;
  const bool watermarkAction = seams.toolbar->activeAction(*this) == annotation::ToolbarActionId::Watermark;
  if ((state_.tools.activeTool != annotation::kToolNone || watermarkAction) && !insideSelection) {
    // A click on the desktop around the selection puts the sticker grid away,
    // as a click beside any open list does; the tool stays chosen.
    if (state_.tools.activeTool == annotation::kToolSticker) seams.toolbar->setStickerPickerVisible(*this, false);
    return;
  }
  if (mode == kModeWhiteboard && state_.whiteboard.configured && state_.tools.activeTool == annotation::kToolNone &&
      !watermarkAction) {
    state_.whiteboard.draggingSource = true;
    state_.whiteboard.dragStart = v;
    state_.whiteboard.dragStartViewportOffset = state_.whiteboard.viewportOffset;
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (annotation::AnnotationEditor* editor = annotationEditor(); editor && editor->handleItemMouseDownAtPoint(p)) return;
  if (isPenMode(window)) {
    PenAnchorDrag drag{sel.isDraggingPenAnchor, sel.activePenAnchorIndex, toPlanePoint(sel.penAnchorMouseDownPoint)};
    const PenPathOutcome outcome =
        handlePenPathClickAtPoint(window.shape, viewFrame(), drag, toPlanePoint(p), clickCount);
    if (outcome != PenPathOutcome::NotHandled) {
      sel.isDraggingPenAnchor = drag.isDraggingPenAnchor;
      sel.activePenAnchorIndex = drag.activePenAnchorIndex;
      sel.penAnchorMouseDownPoint = toQPointF(drag.penAnchorMouseDownPoint);
      switch (outcome) {
        case PenPathOutcome::FirstAnchorAdded:
          resetCornerScrollState();
          sel.hoveredCornerIndex = -1;
          [[fallthrough]];
        case PenPathOutcome::AnchorAdded:
          seams.toolbar->dismissToolbar(*this);
          break;
        case PenPathOutcome::AnchorGrabbed:
          setCursor(Qt::ClosedHandCursor);
          break;
        default:
          break;
      }
      refreshSelectionOverlay();
      if (outcome == PenPathOutcome::Closed) seams.output->completeAutomationOutput(*this);
      return;
    }
  }
  if (state_.tools.activeTool != annotation::kToolNone && insideSelection) {
    seams.annotations->beginAnnotation(*this, p);
    return;
  }
  if (mode == kModeWhiteboard && state_.whiteboard.configured) return;
  // The double-click's copy comes before the selection's own adjustment:
  // every press inside the selection starts a move, so the first press of
  // the pair would otherwise take the second too.
  annotation::AnnotationEditor* editor = clickCount == 2 ? annotationEditor() : nullptr;
  if (editor && editor->shouldCopyOnDoubleClickAtPoint(p) && !canMovePinnedEditingViewport() &&
      !(mode == kModeFixed && cornerVertexIndexAtPoint(shapeState(), toPlanePoint(p)) >= 0)) {
    seams.toolbar->handleToolbarAction(*this, {annotation::ToolbarActionId::Copy});
    return;
  }
  if (beginSelectionAdjustmentAtPoint(p)) return;
  if (canMovePinnedEditingViewport() && window.selectedRect().contains(p)) return;
  if (mode == kModeFixed && cornerVertexIndexAtPoint(shapeState(), toPlanePoint(p)) >= 0) return;
  if (state_.live.longEditingActive) return;
  if (window.selectedRect().contains(p) && selectionIsUsable(window.selectedRect())) {
    pickSelectionForMove(p);
    return;
  }
  startNewSelection(p);
}

void OverlayView::mouseDragged(QMouseEvent* event) {
  if (!parentWindow_) return;
  auto& window = parentWindow_->state();
  auto& sel = state_.selection;
  const OverlayCollaborators seams = captureSeams(*this);
  const QPointF v = viewPointForWidgetPoint(event->position());
  const QPointF p = documentPointForViewPoint(v);
  if (state_.live.delayCaptureActive && !sel.isAdjustingSelection) return;
  if (!sel.isDragging && !(sel.isAdjustingSelection && sel.activeHandle >= 0 && sel.activeHandle <= 7))
    seams.colorPicker->hideColorPickerHud(*this);
  if (state_.ocr.ocrTextSelecting) {
    state_.ocr.ocrTextCurrentPoint = clampIntoRect(p, window.selectedRect());
    captureSeams(*this).textRecognition->updateOcrTextHighlight(*this);
    return;
  }
  if (seams.annotations->continueItemDrag(*this, p)) return;
  if (sel.isDraggingPenAnchor) {
    setPenAnchorAtIndex(window.shape, viewFrame(), sel.activePenAnchorIndex, toPlanePoint(p));
    refreshSelectionOverlay();
    if (window.shape.irregularPathClosed) seams.toolbar->repositionToolbar(*this);
    return;
  }
  if (state_.edit.live().isAnnotating) {
    // A polyline in progress follows the pointer without a button instead.
    if (!state_.edit.interaction().lineDrawing())
      if (annotation::AnnotationEditor* editor = annotationEditor()) editor->updateAnnotationAtPoint(p);
    return;
  }
  if (state_.whiteboard.draggingSource) {
    updateWhiteboardSourceDragAtPoint(v);
    return;
  }
  if (sel.isAdjustingSelection) {
    const QPointF delta = p - sel.adjustStartPoint;
    if (sel.activeHandle == kMoveSelectionHandle) {
      const QPointF origin = moveRectWithinBounds(sel.adjustStartRect, delta.x(), delta.y(), viewBounds());
      const QPointF moveBy = origin - window.selectedRect().topLeft();
      moveCompletedSelectionBy(moveBy);
    } else {
      QRectF r = resizeRectByHandle(sel.activeHandle, sel.adjustStartRect, delta.x(), delta.y());
      r = r.intersected(viewBounds());
      if (r.width() < kMinimumResizeSide || r.height() < kMinimumResizeSide) return;
      if (window.selectionRatioWidth > 0 && window.selectionRatioHeight > 0)
        r = resizeRectByHandleWithRatio(sel.activeHandle, window.selectionRatioWidth, window.selectionRatioHeight,
                                        sel.adjustStartRect, r, viewBounds());
      window.setSelectedRect(r);
      clampCornerRadiiForCurrentShape(window.shape, viewFrame());
    }
    refreshSelectionOverlay();
    seams.toolbar->repositionToolbar(*this);
    if (sel.activeHandle != kMoveSelectionHandle) seams.colorPicker->updateColorPickerHud(*this);
    return;
  }
  if (sel.isDragging) {
    sel.currentPoint = clampIntoRect(p, viewBounds());
    SelectionShape& shape = window.shape;
    if (shape.currentMode == kModeIrregular && shape.irregularMode == kIrregularFreehand && shape.irregularPath) {
      const QPointF q = flipPointToCG(sel.currentPoint);
      shape.irregularPath->lineTo({q.x(), q.y()});
    }
    refreshSelectionOverlay();
    seams.colorPicker->updateColorPickerHud(*this);
  }
}

void OverlayView::mouseUp(QMouseEvent* event) {
  if (!parentWindow_) return;
  auto& window = parentWindow_->state();
  auto& sel = state_.selection;
  const OverlayCollaborators seams = captureSeams(*this);
  const QPointF p = documentPointForViewPoint(viewPointForWidgetPoint(event->position()));
  ReleaseState release;
  release.delayCaptureActive = state_.live.delayCaptureActive;
  release.isAdjustingSelection = sel.isAdjustingSelection;
  release.ocrTextSelecting = state_.ocr.ocrTextSelecting;
  release.activeTextHandle = state_.edit.interaction().activeTextHandle();
  release.activeArrowHandle = state_.edit.interaction().activeArrowHandle();
  release.activeLineAnchorIndex = state_.edit.interaction().activeLineAnchorIndex();
  release.frameRotating = state_.edit.interaction().frameRotating();
  release.activeFrameCorner = state_.edit.interaction().activeFrameCorner();
  release.frameMoving = state_.edit.interaction().frameMoving();
  release.isDraggingPenAnchor = sel.isDraggingPenAnchor;
  release.lineDrawing = state_.edit.interaction().lineDrawing();
  release.isAnnotating = state_.edit.live().isAnnotating;
  release.draggingWhiteboardSource = state_.whiteboard.draggingSource;
  release.isDragging = sel.isDragging;
  // The release ends the one interaction the press started.
  switch (releaseRouteForState(release)) {
    case ReleaseRoute::Ignored:
    case ReleaseRoute::Nothing:
      return;
    case ReleaseRoute::OcrTextSelection:
      state_.ocr.ocrTextCurrentPoint = clampIntoRect(p, window.selectedRect());
      captureSeams(*this).textRecognition->finishOcrTextSelection(*this);
      return;
    case ReleaseRoute::TextInteraction:
    case ReleaseRoute::ArrowInteraction:
    case ReleaseRoute::LineInteraction:
    case ReleaseRoute::FrameRotation:
    case ReleaseRoute::FrameInteraction:
    case ReleaseRoute::LineDrawing:
    case ReleaseRoute::Annotation:
      seams.annotations->handleMouseUp(*this, p);
      return;
    case ReleaseRoute::WhiteboardSourceDrag:
      finishWhiteboardSourceDragAtPoint(viewPointForWidgetPoint(event->position()));
      unsetCursor();
      return;
    case ReleaseRoute::SelectionAdjustment: {
      // A moved selection stays picked, a dragged edge or corner too, so the
      // arrow keys go on from there.
      const int64_t handle = sel.activeHandle;
      const AdjustmentEnd end = adjustmentEndForHandle(handle);
      sel.isAdjustingSelection = false;
      sel.activeHandle = -1;
      sel.selectionSelected = end.selectionSelected;
      sel.selectedEdge = end.selectedEdge;
      sel.selectedCorner = end.selectedCorner;
      setCursor(Qt::CrossCursor);
      refreshSelectionOverlay();
      seams.toolbar->repositionToolbar(*this);
      if (end.updatesColorHud) seams.colorPicker->updateColorPickerHud(*this);
      return;
    }
    case ReleaseRoute::PenAnchorDrag: {
      PenAnchorDrag drag{sel.isDraggingPenAnchor, sel.activePenAnchorIndex, toPlanePoint(sel.penAnchorMouseDownPoint)};
      const PenPathOutcome outcome = finishPenAnchorDrag(window.shape, viewFrame(), drag, toPlanePoint(p));
      sel.isDraggingPenAnchor = drag.isDraggingPenAnchor;
      sel.activePenAnchorIndex = drag.activePenAnchorIndex;
      unsetCursor();
      refreshSelectionOverlay();
      if (outcome == PenPathOutcome::Closed) seams.output->completeAutomationOutput(*this);
      return;
    }
    case ReleaseRoute::SelectionDrag:
      break;
  }
  if (!sel.isDragging) return;
  sel.currentPoint = clampIntoRect(p, viewBounds());
  sel.isDragging = false;
  if (isPenMode(window)) {
    refreshSelectionOverlay();
    return;
  }
  SelectionShape& shape = window.shape;
  if (shape.currentMode == kModeIrregular) {
    // A freehand path that spans no area is dropped with its selection.
    if (!finishFreehandPath(shape, height())) shape.selectedRect = PlaneRect{};
  } else {
    window.setSelectedRect(toQRectF(selectionRectForDragEnd(
        shapeState(), toPlanePoint(sel.startPoint), toPlanePoint(sel.currentPoint),
        toPlaneRect(highlightedViewRect(state_.recognition.highlight)), toPlanePoint(p))));
    // The highlight has become the selection: a later click outside it must
    // not pick the old window again (and wipe the annotations with it).
    state_.recognition.highlight.highlightedRect = {};
    state_.recognition.highlight.highlightedRectIsComponent = false;
    clampCornerRadiiForCurrentShape(shape, viewFrame());
  }
  refreshSelectionOverlay();
  // The next step: the toolbar or an automation output, or the live modes' panel.
  switch (followUpForNewSelection(shape.currentMode, shape.selectedRect, state_.whiteboard.configured)) {
    case SelectionFollowUp::CompleteSelection:
      seams.output->completeAutomationOutput(*this);
      break;
    case SelectionFollowUp::ShowCapturePanel:
      captureSeams(*this).capturePanel->showCapturePanel(*parentWindow_);
      break;
    case SelectionFollowUp::ConfigureWhiteboard:
      if (!configureWhiteboardFromSelection()) reportNoWhiteboardSource();
      break;
    default:
      break;
  }
}

void OverlayView::rightMouseDown(QMouseEvent* event) {
  if (!parentWindow_) return;
  if (state_.live.longCaptureActive || state_.live.gifCaptureActive || state_.live.delayCaptureActive) return;
  auto& sel = state_.selection;
  const OverlayCollaborators seams = captureSeams(*this);
  if (sel.selectionSelected) {
    sel.selectionSelected = false;
  } else if (sel.selectedEdge >= 0) {
    sel.selectedEdge = -1;
  } else if (sel.selectedCorner >= 0) {
    sel.selectedCorner = -1;
  } else if (!(state_.live.longEditingActive && !seams.toolbar->hasActiveToolbarTool(*this))) {
    const bool hasTool = seams.toolbar->hasActiveToolbarTool(*this);
    if (selectionIsUsable(parentWindow_->state().selectedRect()) && !hasTool) {
      resetToInitialCaptureState();
      seams.hover->mouseMoved(*this, documentPointForViewPoint(viewPointForWidgetPoint(event->position())));
    } else if (hasTool) {
      // A polyline being drawn is stored before its tool goes.
      if (state_.edit.interaction().lineDrawing())
        if (annotation::AnnotationEditor* editor = annotationEditor()) editor->finishLineDrawing();
      seams.toolbar->deactivateActiveTool(*this);
    } else {
      closeAllOverlayWindows();
      return;
    }
  }
  refreshSelectionOverlay();
}

void OverlayView::otherMouseDown(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && parentWindow_ &&
      parentWindow_->handleClipboardPinShortcutForCompletedSelection())
    return;
  QWidget::mousePressEvent(event);
}

void OverlayView::mousePressEvent(QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton: mouseDown(event, 1); break;
    case Qt::RightButton: rightMouseDown(event); break;
    default: otherMouseDown(event); break;
  }
}

void OverlayView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    mouseDown(event, 2);
  } else {
    mousePressEvent(event);
  }
}

void OverlayView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    mouseDragged(event);
    return;
  }
  // Inside a pin, the pin's edges and corners show its resize cursors first.
  if (PinEditingHost* pin = state_.pinned.editingPinnedArtifact ? resources_.pin() : nullptr) {
    auto* pinWindow = qobject_cast<QWidget*>(pin->pinObject());
    if (pinWindow && pin->updateResizeCursorAtWindowPoint(pinWindow->mapFromGlobal(event->globalPosition()))) return;
  }
  const QPointF p = documentPointForViewPoint(viewPointForWidgetPoint(event->position()));
  if (parentWindow_) {
    const int64_t corner = cornerVertexIndexAtPoint(shapeState(), toPlanePoint(p));
    if (corner != state_.selection.hoveredCornerIndex) {
      state_.selection.hoveredCornerIndex = corner;
      refreshSelectionOverlay();
    }
  }
  captureSeams(*this).annotations->pointerMoved(*this, p);
  captureSeams(*this).hover->mouseMoved(*this, p);
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) mouseUp(event);
}

void OverlayView::leaveEvent(QEvent* event) {
  captureSeams(*this).colorPicker->hideColorPickerHud(*this);
  if (state_.selection.hoveredCornerIndex != -1) {
    state_.selection.hoveredCornerIndex = -1;
    refreshSelectionOverlay();
  }
  state_.edit.forgetHoveredHandles();
  // A brush ring left behind at the window's edge would look like a live brush.
  if (state_.mosaic.brushIndicatorCircle) captureSeams(*this).annotations->clearBrushIndicator(*this);
  state_.edit.retireBrushRings();
  unsetCursor();
  QWidget::leaveEvent(event);
}

void OverlayView::wheelEvent(QWheelEvent* event) {
  if (!parentWindow_) return;
  auto& window = parentWindow_->state();
  const OverlayCollaborators seams = captureSeams(*this);
  const QPointF v = viewPointForWidgetPoint(event->position());
  const QPointF p = documentPointForViewPoint(v);
  const bool altHeld = event->modifiers().testFlag(Qt::AltModifier);
  // pixelDelta is the precise (touchpad) branch; angleDelta, 120 per notch, the wheel.
  const bool precise = !event->pixelDelta().isNull();
  const QPointF raw = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
  // Qt hands an Alt-wheel over as a sideways scroll; it is still the vertical wheel here.
  const double d = (altHeld && raw.y() == 0) ? raw.x() : raw.y();
  const bool momentum = event->phase() == Qt::ScrollMomentum;
  const bool ended = event->phase() == Qt::ScrollEnd;
  const bool began = event->phase() == Qt::ScrollBegin;
  if (state_.pinned.editingPinnedArtifact && !state_.live.longEditingActive) {
    if (PinEditingHost* pin = resources_.pin()) {
      if (seams.colorPicker->handleAppearanceScrollEvent(*this, *event)) {
        resetCornerScrollState();
      } else {
        pin->scrollWheel(*event);
      }
      return;
    }
  }
  if (state_.live.gifCaptureActive) return;
  if (window.shape.currentMode == kModeLong && !state_.live.longEditingActive) {
    resetCornerScrollState();
    // A manual capture starts with the first forward turn over the selection.
    const QPointF turn = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta());
    if (!state_.live.longCaptureActive && window.selectedRect().contains(p) &&
        captureSeams(*this).scrollingCapture->handleManualWheel(*this, turn.x(), turn.y())) {
      return;
    }
    event->ignore();
    return;
  }
  if (seams.colorPicker->handleAppearanceScrollEvent(*this, *event)) {
    resetCornerScrollState();
    return;
  }
  const bool inside = window.selectedRect().contains(p);
  const annotation::ToolbarActionId action = seams.toolbar->activeAction(*this);
  if (opacityWheelApplies(altHeld, inside, action)) {
    resetCornerScrollState();
    if (annotation::AnnotationEditor* editor = annotationEditor())
      editor->adjustOpacityForAction(action, d, precise, wheelPhaseBits(event->phase()));
    return;
  }
  const int64_t m = window.shape.currentMode;
  const bool eligible = ((m == kModeRect || m == kModeGif || m == kModeDelay) && selectionIsUsable(window.selectedRect())) ||
                        (m == kModeFixed && selectionIsUsable(window.selectedRect())) ||
                        (isPenMode(window) && window.shape.irregularPathClosed && window.shape.irregularAnchorPoints.size() > 2);
  int64_t corner = eligible ? cornerVertexIndexAtPoint(shapeState(), toPlanePoint(p)) : -1;
  // Off the selection's corners the wheel goes first to a picked polyline's or
  // frame's corner radius, then to the stroke size of the tool in use.
  annotation::AnnotationEditor* editor = !(eligible && corner >= 0) ? annotationEditor() : nullptr;
  if (editor) {
    const int phase = wheelPhaseBits(event->phase());
    if (editor->adjustSelectedLineCornerRadiusAtPoint(p, d, precise, phase) ||
        editor->adjustSelectedFrameCornerRadiusAtPoint(p, d, precise, phase)) {
      resetCornerScrollState();
      return;
    }
    const annotation::ToolbarActionId wheelAction = editor->activeAnnotationWheelAction();
    if (wheelAction != annotation::ToolbarActionId::None && inside) {
      resetCornerScrollState();
      editor->adjustStrokeSizeForAction(wheelAction, d, precise, phase);
      return;
    }
  }
  if (m == kModeWhiteboard && state_.whiteboard.configured && !seams.textEditor->isOpen(*this) && !state_.edit.live().isAnnotating &&
      zoomWhiteboardAtPoint(v, whiteboardZoomDelta(d, precise))) {
    resetCornerScrollState();
    return;
  }
  if (state_.live.longEditingActive) {
    resetCornerScrollState();
    scrollLongEditingViewportWithEvent(*event);
    return;
  }
  if (!eligible || (corner < 0 && !inside)) {
    resetCornerScrollState();
    event->ignore();
    return;
  }
  const int64_t target = corner >= 0 ? corner : kAllCornersTarget;
  CornerWheelEvent wheel{target, d, precise, momentum, began, ended};
  const int64_t steps = cornerWheelSteps(state_.selection, wheel);
  if (steps == 0) return;
  const SelectionViewFrame view = viewFrame();
  clampCornerRadiiForCurrentShape(window.shape, view);
  applyCornerRadiusSteps(window.shape.cornerRadii, target, steps);
  clampCornerRadiiForCurrentShape(window.shape, view);
  refreshSelectionOverlay();
}

void OverlayView::flagsChanged(bool optionDown) {
  const auto enabled =
      pinnedColorPickerFlagsChanged(state_.colorPicker, state_.pinned.editingPinnedArtifact, optionDown);
  if (!enabled) return;
  auto& hud = *captureSeams(*this).colorPicker;
  if (*enabled) {
    hud.updateColorPickerHud(*this);
  } else {
    hud.hideColorPickerHud(*this);
  }
}

namespace {

// Modifier changes arrive as presses and releases of the modifier keys; Alt
// (and AltGr, the right Alt of many layouts) is the Option key.
bool isOptionKey(const QKeyEvent& event) {
  return !event.isAutoRepeat() && (event.key() == Qt::Key_Alt || event.key() == Qt::Key_AltGr);
}

// Whether a text field inside the view has a use for the key now; a field
// of another kind keeps every key it is given.
bool fieldUsesKey(const QWidget* field, const QKeyEvent& event) {
  if (const auto* line = qobject_cast<const QLineEdit*>(field))
    return annotation::textFieldUsesKey(
        event, {line->hasSelectedText(), line->isUndoAvailable(), line->isRedoAvailable(), line->isReadOnly()});
  const QTextDocument* document = nullptr;
  bool hasSelection = false, readOnly = false;
  if (const auto* text = qobject_cast<const QTextEdit*>(field)) {
    document = text->document();
    hasSelection = text->textCursor().hasSelection();
    readOnly = text->isReadOnly();
  } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field)) {
    document = plain->document();
    hasSelection = plain->textCursor().hasSelection();
    readOnly = plain->isReadOnly();
  }
  if (!document) return true;
  return annotation::textFieldUsesKey(
      event, {hasSelection, document->isUndoAvailable(), document->isRedoAvailable(), readOnly});
}

}  // namespace

// The in-app shortcuts (undo, redo, save, copy) are the capture's wherever
// the keyboard is inside it, as its toolbar buttons are, unless the text
// being typed (the inline editor, another field) has a use for the key now:
// Ctrl+C with text selected copies the text, Ctrl+Z undoes typing.
bool OverlayView::isCaptureShortcutOverText(const QKeyEvent& event) const {
  if (captureShortcutSlotForKey(event) < 0) return false;
  if (captureSeams(*this).textEditor->isOpen(*this) && captureSeams(*this).textEditor->usesKey(*this, event))
    return false;
  const QWidget* field = window()->focusWidget();
  if (field && field != this && isAncestorOf(field) && !captureSeams(*this).textEditor->isOpen(*this) &&
      fieldUsesKey(field, event))
    return false;
  return true;
}

// The capture's keyboard grab brings every key to the view; a text field
// inside it (the inline editor, a panel's field) that has the focus gets
// them from here. A key the field leaves unused comes back up to the view by
// the ordinary propagation, and is handled there once.
bool OverlayView::forwardKeyToFocusedField(QKeyEvent* event) {
  static bool forwarding = false;
  // The window's focus child, also while the override-redirect capture
  // window is not the application's active window.
  QWidget* field = window()->focusWidget();
  if (forwarding || !field || field == this || !isAncestorOf(field)) return false;
  forwarding = true;
  event->setAccepted(false);
  QCoreApplication::sendEvent(field, event);
  forwarding = false;
  return true;
}

void OverlayView::keyPressEvent(QKeyEvent* event) {
  if (isOptionKey(*event)) flagsChanged(true);
  if (!event->isAutoRepeat() && forwardCaptureHotkey(*event, true)) return;
  if (keyTypedBeforeCaptureOpened(*event)) return;
  // An open picker takes its Esc before the text being typed under it.
  if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && closeOpenPickerForEscape()) return;
  // Keys typed into an open text edit the text, never the capture; so do keys
  // for any other field inside the view that has the focus. The capture's
  // shortcuts that the text has no use for go on to the keyboard map.
  const bool captureShortcut = isCaptureShortcutOverText(*event);
  if (!captureShortcut && captureSeams(*this).textEditor->forwardKeyEvent(*this, event)) return;
  if (!captureShortcut && forwardKeyToFocusedField(event)) return;
  if (event->key() == Qt::Key_Escape) {
    dismissCaptureOverlayForEscape();
    return;
  }
  if (captureSeams(*this).textRecognition->handlePanelKey(*this, *event)) return;
  // Every other key goes through the capture window's keyboard map first.
  if (parentWindow_ && parentWindow_->keyDown(*event)) return;
  if (captureSeams(*this).annotations->keyDown(*this, *event)) return;
  QWidget::keyPressEvent(event);
}

void OverlayView::keyReleaseEvent(QKeyEvent* event) {
  if (isOptionKey(*event)) flagsChanged(false);
  if (!event->isAutoRepeat() && forwardCaptureHotkey(*event, false)) return;
  if (captureSeams(*this).textEditor->forwardKeyEvent(*this, event)) return;
  if (forwardKeyToFocusedField(event)) return;
  QWidget::keyReleaseEvent(event);
}

}  // namespace vex::capture
