// The capture view's annotation interaction: one AnnotationEditor per view,
// working in place on the view's items, tools and edit session, with an
// OverlayAnnotationHost over the view and its window. The repaints the editor
// asks for during a call are made once, when the call ends.
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"

#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_host.h"
#include "capture/overlay/annotation_bridge/overlay_inline_text_editor.h"
#include "capture/overlay/overlay_view.h"

#include "platform/screen/coordinate_spaces.h"

#include <QPainter>
#include <QPen>
#include <QPointer>

namespace vex::capture {

using annotation::AnnotationEditor;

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
