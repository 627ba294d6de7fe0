// The capture view's annotation interaction: one AnnotationEditor per view,
// working in place on the view's items, tools and edit session, with an
// OverlayAnnotationHost over the view and its window. The repaints the editor
// asks for are gathered by the host and made once per turn of the event loop.
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"

#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_host.h"
#include "capture/overlay/annotation_bridge/overlay_inline_text_editor.h"
#include "capture/overlay/editable_capture.h"
#include "capture/overlay/overlay_view.h"

#include "platform/screen/coordinate_spaces.h"

#include <QPainter>
#include <QPen>

namespace vex::capture {

using annotation::AnnotationEditor;

struct AnnotationEditorSession final : AnnotationEditSession {
  explicit AnnotationEditorSession(OverlayView& v)
      : host(v), editorOfView(host, v.state().model, v.state().tools, v.state().edit) {
    ++liveSessions;
  }
  ~AnnotationEditorSession() override { --liveSessions; }
  void release() override { host.detach(); }
  AnnotationEditor& editor() override { return editorOfView; }
  OverlayAnnotationHost host;
  AnnotationEditor editorOfView;
  static inline size_t liveSessions = 0;  // main thread only
};

namespace {

// The view's session, made here for a view that came before the bridge. A
// call after the capture closed in this turn (the rest of the key that closed
// it) reaches the session it let go of, which reaches nothing of the view.
AnnotationEditorSession& sessionFor(OverlayView& view) {
  if (!view.editSession() && !view.releasedEditSession())
    view.setEditSession(std::make_unique<AnnotationEditorSession>(view));
  return static_cast<AnnotationEditorSession&>(view.editSession() ? *view.editSession() : *view.releasedEditSession());
}

AnnotationEditorSession* existingSessionFor(const OverlayView& view) {
  return static_cast<AnnotationEditorSession*>(view.editSession());
}

}  // namespace

AnnotationEditor& annotationEditorForView(OverlayView& view) { return sessionFor(view).editor(); }

size_t liveAnnotationEditorCount() { return AnnotationEditorSession::liveSessions; }

std::optional<QByteArray> serializeEditableState(OverlayView& view) {
  AnnotationEditorSession& session = sessionFor(view);
  AnnotationEditor& editor = session.editor();
  // A session let go of (the capture closed in this turn) sees no capture.
  const bool attached = view.editSession() == &session;
  return editor.serializeEditableState(attached ? editableCaptureOf(view, editor.session().watermark())
                                                : annotation::EditableCapture{});
}

void OverlayAnnotationBridge::completeRenderSnapshot(const OverlayView& view, annotation::RenderSnapshot& snapshot) {
  AnnotationEditorSession* s = existingSessionFor(view);
  if (!s) return;
  AnnotationEditor& e = s->editor();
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
  AnnotationEditorSession& session = sessionFor(view);
  // No ring shows, and a pending timed hide of a transient ring has nothing
  // left to do.
  view.state().edit.retireBrushRings();
  session.host.setBrushIndicatorCircle(std::nullopt);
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

void addOverlayAnnotationBridge(OverlayCollaborators& seams) {
  seams.annotations = std::make_shared<OverlayAnnotationBridge>();
  seams.textEditor = std::make_shared<OverlayInlineTextEditor>();
}

}  // namespace vex::capture
