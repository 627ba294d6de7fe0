// The capture view's annotation interaction: one AnnotationEditor per view,
// working in place on the view's items, tools and edit session, with an
// AnnotationHost over the view and its window. The repaints the editor asks
// for during a call are made once, when the call ends.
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
#include "capture/selection/pen_path_selection.h"
#include "capture/selection/selection_shape.h"

#include "platform/coordinate_spaces.h"

#include <QObject>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

using annotation::AnnotationEditor;

// Repaints asked for while a call runs; made when it ends.
struct PendingRepaints {
  bool chrome = false;
  bool wholeCanvas = false;
  QRectF canvasArea;  // view points
};

annotation::WhiteboardViewport viewportOf(const OverlayViewState& s) {
  annotation::WhiteboardViewport v;
  v.scale = s.whiteboard.scale;
  v.offset = annotation::toPlanePoint(s.whiteboard.viewportOffset);
  return v;
}

// Snapshot device pixels per view point (the snapshot fills the view).
double snapshotScaleOf(const QImage& snapshot, const OverlayView& view) {
  return view.width() > 0 && !snapshot.isNull() ? double(snapshot.width()) / view.width() : 1.0;
}

class OverlayAnnotationHost final : public annotation::AnnotationHost {
 public:
  explicit OverlayAnnotationHost(OverlayView& view) : view_(&view) {}

  // While set, repaint requests are collected instead of made.
  PendingRepaints* pending = nullptr;
  void makeRepaints(const PendingRepaints& r) {
    if (!view_) return;
    if (r.chrome) view_->refreshSelectionOverlay();
    auto* canvas = view_->annotationCanvas();
    if (!canvas) return;
    if (r.wholeCanvas) {
      canvas->setNeedsDisplay(true);
    } else if (!r.canvasArea.isEmpty()) {
      canvas->setNeedsDisplayInRect(r.canvasArea.translated(-canvas->viewFrame().topLeft()));
    }
  }

  // --- selection and window ---
  QRectF selectedRect() const override { return window() ? window()->state().selectedRect : QRectF(); }
  QRectF annotationWorkingRect() const override {
    if (!view_) return {};
    const auto viewport = viewportOf(view_->state());
    return annotation::toQRectF(vex::capture::annotationWorkingRect(
        view_->shapeState(), view_->state().whiteboard.configured ? &viewport : nullptr,
        annotation::toPlaneRect(view_->viewBounds())));
  }
  bool selectionContainsPoint(QPointF point) const override {
    return view_ && vex::capture::selectionContainsPoint(view_->shapeState(), annotation::toPlanePoint(point),
                                                         view_->state().whiteboard.configured);
  }
  std::optional<annotation::VectorPath> selectionPathInViewCoordinates() const override {
    if (!view_) return std::nullopt;
    return createSelectionPathInViewCoordinates(view_->shapeState());
  }
  int currentMode() const override { return window() ? static_cast<int>(window()->state().currentMode) : 0; }
  bool windowVisible() const override { return view_ && window() && window()->isVisible(); }
  double backingScaleFactor() const override { return view_ ? view_->devicePixelRatioF() : 1.0; }

  void showModeIndicatorMessage(const QString& text) override {
    if (auto* w = window()) {
      if (auto* indicator = w->modeIndicator()) indicator->showText(text);
    }
  }
  QImage captureCurrentSelectionImage() override {
    if (!view_ || !window()) return {};
    FinalImageInputs inputs;
    inputs.shape = view_->shapeState();
    const auto& live = view_->state().live;
    inputs.desktopSnapshot = window()->desktopSnapshot();
    if (live.longEditingActive) {
      inputs.longEditing = LongEditingInputs{view_->resources().longEditingImage, live.longEditingPixelsPerPoint,
                                             live.longEditingScrollOffset, live.longEditingDocumentSize,
                                             live.longScrollHorizontal};
    } else if (view_->state().whiteboard.configured) {
      inputs.selectionImage = view_->copyWhiteboardImageForViewRect(window()->state().selectedRect);
    }
    inputs.snapshotScale = snapshotScaleOf(inputs.desktopSnapshot, *view_);
    return vex::capture::captureCurrentSelectionImage(inputs);
  }
  QImage copyImageForViewRect(const QRectF& viewRect) override {
    if (!view_ || !window()) return {};
    if (view_->state().whiteboard.configured) {
      // The whiteboard shows its background and source image, not the desktop;
      // its copy takes at least 2 x 2 points, of which the middle pixel is wanted.
      const QPointF c = viewRect.center();
      const QImage area = view_->copyWhiteboardImageForViewRect(QRectF(c.x() - 1, c.y() - 1, 2, 2));
      return area.isNull() ? QImage() : area.copy(area.width() / 2, area.height() / 2, 1, 1);
    }
    const QImage& snapshot = window()->desktopSnapshot();
    if (snapshot.isNull()) return {};
    const double s = snapshotScaleOf(snapshot, *view_);
    const double topFromTop = view_->height() - (viewRect.y() + viewRect.height());  // view space is y up
    const QRect pixels(static_cast<int>(std::floor(viewRect.x() * s)), static_cast<int>(std::floor(topFromTop * s)),
                       std::max(1, static_cast<int>(std::lround(viewRect.width() * s))),
                       std::max(1, static_cast<int>(std::lround(viewRect.height() * s))));
    const QRect inside = pixels.intersected(snapshot.rect());
    return inside.isEmpty() ? QImage() : snapshot.copy(inside);
  }

  // --- repaints ---
  void annotationCanvasNeedsDisplay() override {
    if (pending) {
      pending->wholeCanvas = true;
      return;
    }
    makeRepaints({false, true, {}});
  }
  void annotationCanvasNeedsDisplayInRect(const QRectF& viewRect) override {
    if (pending) {
      pending->canvasArea = pending->canvasArea.isEmpty() ? viewRect : pending->canvasArea.united(viewRect);
      return;
    }
    makeRepaints({false, false, viewRect});
  }
  void selectionChromeNeedsDisplay() override {
    if (pending) {
      pending->chrome = true;
      return;
    }
    makeRepaints({true, false, {}});
  }

  // --- the brush ring ---
  void setBrushIndicatorCircle(std::optional<QRectF> circle) override {
    if (!view_) return;
    std::optional<QRectF>& shown = view_->state().mosaic.brushIndicatorCircle;
    if (shown == circle) return;
    QRectF dirty = shown ? view_->widgetRectForViewRect(*shown) : QRectF();
    shown = circle;
    if (circle) dirty = dirty.united(view_->widgetRectForViewRect(*circle));
    VexmoraLayerHostView* layer = ringLayer();
    if (!layer) return;
    // The stroke's half width and its antialiasing reach past the bounds.
    layer->update(dirty.adjusted(-3, -3, 3, 3).toAlignedRect());
  }

  // --- toolbar ---
  void setToolbarActiveAction(const QString& action) override {
    // The editor only ever clears the toolbar's active item (undo with nothing left).
    if (!view_) return;
    auto& toolbar = *overlayCollaborators().toolbar;
    if (!action.isEmpty()) {
      toolbar.setActiveAction(*view_, action);
      return;
    }
    // Undo with nothing left leaves the tool.
    if (toolbar.hasActiveToolbarTool(*view_)) toolbar.deactivateActiveTool(*view_);
  }
  void setToolbarAnnotationColor(uint32_t) override {
    if (view_) overlayCollaborators().toolbar->mirrorToolStyles(*view_);
  }
  void mirrorToolStylesOnToolbar() override {
    if (view_) overlayCollaborators().toolbar->mirrorToolStyles(*view_);
  }
  QImage selectedStickerImage() const override {
    return view_ ? overlayCollaborators().toolbar->selectedStickerImage(*view_) : QImage();
  }
  void setStickerPickerVisible(bool visible) override {
    if (view_) overlayCollaborators().toolbar->setStickerPickerVisible(*view_, visible);
  }
  void activateAnnotationTool(int tool) override {
    if (view_) overlayCollaborators().toolbar->activateAnnotationTool(*view_, tool);
  }
  void setClosedHandCursor() override {
    if (view_) view_->setCursor(Qt::ClosedHandCursor);
  }

  // --- the inline text editor widget ---
  void presentInlineTextEditor(const QVariantMap& workingCopy) override {
    if (view_) vex::capture::presentInlineTextEditor(*view_, workingCopy);
  }
  void layoutInlineTextEditor(const QVariantMap& workingCopy) override {
    if (!view_) return;
    const annotation::TextBox box = annotation::textBoxGeometry(workingCopy);
    const QPointF centre = whiteboardViewPointForDocumentPoint(QPointF(box.centerX, -box.centerY));
    const double scale = whiteboardConfigured() ? std::max(whiteboardScale(), 0.000001) : 1.0;
    vex::capture::layoutInlineTextEditor(*view_, workingCopy, annotation::inlineEditorLayout(box, centre, scale), scale);
  }
  void dismissInlineTextEditor() override {
    if (view_) vex::capture::dismissInlineTextEditor(*view_);
  }
  std::optional<QString> inlineTextEditorText() const override {
    return view_ ? vex::capture::inlineTextEditorText(*view_) : std::nullopt;
  }
  void setEditorTextColor(uint32_t) override {
    if (view_ && view_->state().edit.interaction.editingTextAnnotation)
      layoutInlineTextEditor(*view_->state().edit.interaction.editingTextAnnotation);
  }
  QString toolbarActiveAction() const override {
    return view_ ? overlayCollaborators().toolbar->activeAction(*view_) : QString();
  }
  void setColorPaletteVisible(bool visible) override {
    if (view_) overlayCollaborators().toolbar->setColorPaletteVisible(*view_, visible);
  }
  void showWhiteboardControls() override {
    if (view_) overlayCollaborators().toolbar->showWhiteboardControls(*view_, view_->state().whiteboard.backgroundColor);
  }
  void deactivateActiveTool() override {
    if (view_) overlayCollaborators().toolbar->deactivateActiveTool(*view_);
  }
  int toolbarEraserMode() const override { return view_ ? overlayCollaborators().toolbar->eraserMode(*view_) : 0; }
  void setToolbarEraserMode(int mode) override {
    if (view_) overlayCollaborators().toolbar->setEraserMode(*view_, mode);
  }
  void setToolbarMosaicMode(int mode) override {
    if (view_) overlayCollaborators().toolbar->setMosaicMode(*view_, mode);
  }
  void setToolbarMosaicPattern(int pattern, uint32_t colorMask) override {
    if (view_) overlayCollaborators().toolbar->setMosaicPattern(*view_, pattern, colorMask);
  }
  QImage cachedImageForWatermarkPreset(const vex::annotation::VexmoraWatermarkPreset& preset) override {
    return view_ ? overlayCollaborators().toolbar->cachedImageForWatermarkPreset(*view_, preset) : QImage();
  }
  void showInitialShortcutGuide() override {
    if (view_) overlayCollaborators().colorPicker->showInitialShortcutHud(*view_);
  }

  bool captureBusyForDoubleClick() const override {
    if (!view_) return true;
    const OverlayViewState& s = view_->state();
    return s.live.longCaptureActive || s.live.gifCaptureActive || s.selection.isDragging ||
           s.selection.isAdjustingSelection;
  }
  void setSelectedRect(const QRectF& rect) override {
    if (window()) window()->state().selectedRect = rect;
  }
  void bringCaptureWindowForward() override {
    // The input method's candidate window stays above while it composes.
    if (view_ && overlayCollaborators().textEditor->isComposing(*view_)) return;
    if (window() && window()->isVisible()) window()->orderFront(true);
  }

  // --- whiteboard ---
  bool whiteboardConfigured() const override { return view_ && view_->state().whiteboard.configured; }
  double whiteboardScale() const override { return view_ ? view_->state().whiteboard.scale : 1.0; }
  QPointF whiteboardViewPointForDocumentPoint(QPointF point) const override {
    if (!whiteboardConfigured()) return point;
    const auto v = annotation::whiteboardViewPointForDocumentPoint(viewportOf(view_->state()),
                                                                   annotation::toPlanePoint(point));
    return {v.x, v.y};
  }

  QPointF whiteboardDocumentPointForViewPoint(QPointF point) const override {
    if (!whiteboardConfigured()) return point;
    const auto d = annotation::whiteboardDocumentPointForViewPoint(viewportOf(view_->state()),
                                                                   annotation::toPlanePoint(point));
    return {d.x, d.y};
  }

  // --- the selection's shape ---
  int irregularMode() const override { return window() ? static_cast<int>(window()->state().irregularMode) : 0; }
  void setIrregularMode(int mode) override {
    if (window()) window()->setIrregularMode(mode);
  }
  QList<QPointF> irregularAnchorPoints() const override {
    if (!window()) return {};
    const auto& anchors = window()->state().irregularAnchorPoints;
    return QList<QPointF>(anchors.begin(), anchors.end());
  }
  void setIrregularAnchorPoints(const QList<QPointF>& anchors) override {
    if (window()) window()->state().irregularAnchorPoints.assign(anchors.begin(), anchors.end());
  }
  std::optional<annotation::VectorPath> irregularPath() const override {
    return window() ? window()->state().irregularPath : std::nullopt;
  }
  void setIrregularPath(std::optional<annotation::VectorPath> path) override {
    if (window()) window()->state().irregularPath = std::move(path);
  }
  void rebuildPenIrregularPath() override {
    if (!view_) return;
    SelectionShapeState shape = view_->shapeState();
    vex::capture::rebuildPenIrregularPath(shape);
    view_->applyShapeState(shape);
  }
  bool irregularPathClosed() const override { return window() && window()->state().irregularPathClosed; }
  void setIrregularPathClosed(bool closed) override {
    if (window()) window()->state().irregularPathClosed = closed;
  }
  qint64 fixedPolygonSides() const override { return window() ? window()->state().fixedPolygonSides : 4; }
  void setFixedPolygonSides(qint64 sides) override {
    if (window()) window()->setFixedPolygonSides(sides);
  }
  QVariantList cornerRadii() const override {
    QVariantList list;
    if (window())
      for (double r : window()->state().cornerRadii) list.append(r);
    return list;
  }
  void setCornerRadii(const QVariantList& radii) override {
    if (!window()) return;
    auto& out = window()->state().cornerRadii;
    out.clear();
    for (const QVariant& r : radii) out.push_back(r.toDouble());
  }
  QPointF longEditingScrollOffset() const override { return view_ ? view_->state().live.longEditingScrollOffset : QPointF(); }
  void setLongEditingScrollOffset(QPointF offset) override {
    if (!view_) return;
    view_->state().live.longEditingScrollOffset = offset;
    view_->updateLongEditingViewport();
  }
  QSizeF longEditingDocumentSize() const override { return view_ ? view_->state().live.longEditingDocumentSize : QSizeF(); }

 private:
  OverlayWindow* window() const { return view_ ? view_->parentWindow() : nullptr; }

  // The ring's own layer over the whole view, above the selection chrome;
  // made when a ring is first shown.
  VexmoraLayerHostView* ringLayer() {
    if (!view_) return nullptr;
    if (!ringLayer_) {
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
    if (ringLayer_->geometry() != view_->rect()) ringLayer_->setGeometry(view_->rect());
    ringLayer_->raise();
    return ringLayer_;
  }

  QPointer<OverlayView> view_;
  QPointer<VexmoraLayerHostView> ringLayer_;
};

}  // namespace

struct AnnotationEditorSession final : AnnotationEditSession {
  explicit AnnotationEditorSession(OverlayView& v)
      : view(&v), host(v), editor(host, v.state().model, v.state().tools, v.state().edit) {
    ++liveSessions;
  }
  ~AnnotationEditorSession() override { --liveSessions; }
  QPointer<OverlayView> view;
  OverlayAnnotationHost host;
  AnnotationEditor editor;
  PendingRepaints repaints;
  static inline size_t liveSessions = 0;  // main thread only
};

namespace {

// The view's session, made here for a view that came before the bridge.
AnnotationEditorSession& sessionFor(OverlayView& view) {
  if (!view.editSession()) view.setEditSession(std::make_unique<AnnotationEditorSession>(view));
  return static_cast<AnnotationEditorSession&>(*view.editSession());
}

AnnotationEditorSession* existingSessionFor(const OverlayView& view) {
  return static_cast<AnnotationEditorSession*>(view.editSession());
}

}  // namespace

AnnotationEditorCall::AnnotationEditorCall(OverlayView& view) : session_(&sessionFor(view)) {
  AnnotationEditorSession& s = *session_;
  if (s.callDepth++ > 0) return;
  s.repaints = {};
  s.host.pending = &s.repaints;
}

AnnotationEditorCall::~AnnotationEditorCall() {
  AnnotationEditorSession& s = *session_;
  if (--s.callDepth > 0) return;
  s.host.pending = nullptr;
  if (s.view) s.host.makeRepaints(s.repaints);
  if (s.released) delete session_;  // the view let it go while this call ran
}

AnnotationEditor& AnnotationEditorCall::editor() { return session_->editor; }

AnnotationEditor& annotationEditorForView(OverlayView& view) { return sessionFor(view).editor; }

void undoLastAnnotation(OverlayView& view) {
  AnnotationEditorCall call(view);
  call.editor().undoLastAnnotation();
}

void redoLastAnnotation(OverlayView& view) {
  AnnotationEditorCall call(view);
  call.editor().redoLastAnnotation();
}

void moveCompletedSelectionByDelta(OverlayView& view, QPointF delta) {
  AnnotationEditorCall call(view);
  call.editor().moveCompletedSelectionByDelta(delta);
}

std::optional<QByteArray> editableStateForView(OverlayView& view) {
  AnnotationEditorCall call(view);
  return call.editor().serializeEditableState();
}

bool restoreEditableStateInView(OverlayView& view, const QByteArray& data) {
  AnnotationEditorCall call(view);
  return call.editor().restoreEditableState(data);
}

bool OverlayAnnotationBridge::restoreEditableState(OverlayView& view, const QByteArray& data) {
  return restoreEditableStateInView(view, data);
}

bool OverlayAnnotationBridge::adjustSelectedItemCornerRadiusAtPoint(OverlayView& view, QPointF p, double delta,
                                                                    bool precise, int phase) {
  AnnotationEditorCall call(view);
  return call.editor().adjustSelectedLineCornerRadiusAtPoint(p, delta, precise, phase) ||
         call.editor().adjustSelectedFrameCornerRadiusAtPoint(p, delta, precise, phase);
}

size_t liveAnnotationEditorCount() { return AnnotationEditorSession::liveSessions; }

void OverlayAnnotationBridge::completeRenderSnapshot(const OverlayView& view, annotation::RenderSnapshot& snapshot) {
  // The active image preset's picture comes from the capture's cache, decoded once.
  const auto& wm = view.state().edit.watermark;
  if (wm.enabled && wm.presetIndex >= 0 && wm.presetIndex < wm.presets.size()) {
    const auto& preset = wm.presets.at(wm.presetIndex);
    if (preset.kind == vex::annotation::kWatermarkKindImage && !snapshot.watermark.images.contains(preset.identifier)) {
      const QImage image = overlayCollaborators().toolbar->cachedImageForWatermarkPreset(view, preset);
      if (!image.isNull()) snapshot.watermark.images.insert(preset.identifier, image);
    }
  }
  AnnotationEditorSession* s = existingSessionFor(view);
  if (!s) return;
  AnnotationEditor& e = s->editor;
  // A move of the selection drops the mosaic previews; they are made again for
  // the first drawing once the selection has stopped moving.
  if (!view.state().selection.isAdjustingSelection) e.ensureMosaicPreviewIfNeeded();
  // On a whiteboard the items live in the document rectangle the view shows,
  // which is what a spotlight darkens.
  snapshot.workingRect = s->host.annotationWorkingRect();
  snapshot.previews = e.previews;
  for (auto it = e.watermarkImages.cbegin(); it != e.watermarkImages.cend(); ++it)
    snapshot.watermark.images.insert(it.key(), it.value());
  snapshot.patternCache = e.patternMosaicCache;
  snapshot.spotlightBorderLayer = e.spotlightBorderLayer;
}

std::unique_ptr<AnnotationEditSession> OverlayAnnotationBridge::openEditSession(OverlayView& view) {
  return std::make_unique<AnnotationEditorSession>(view);
}

void OverlayAnnotationBridge::clearBrushIndicator(OverlayView& view) {
  AnnotationEditorCall call(view);
  AnnotationEditor& editor = call.editor();
  editor.interaction.mosaicPointerInsideSelection = false;
  editor.interaction.eraserPointerInsideSelection = false;
  // A pending timed hide of a transient ring has nothing left to do.
  ++editor.interaction.mosaicIndicatorGeneration;
  sessionFor(view).host.setBrushIndicatorCircle(std::nullopt);
}

void paintBrushIndicatorRing(QPainter& painter, const QRectF& viewCircle, double viewHeight) {
  if (viewCircle.isEmpty()) return;
  const QRectF circle = platform::viewRectToWidget(viewCircle, viewHeight);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.95f), 1.5));
  painter.drawEllipse(circle);
  painter.restore();
}

void installOverlayAnnotationBridge() {
  OverlayCollaborators c = keepingOverlayCollaborators();
  c.annotations = std::make_shared<OverlayAnnotationBridge>();
  c.textEditor = std::make_shared<OverlayInlineTextEditor>();
  setOverlayCollaborators(c);
}

}  // namespace vex::capture
