// The release steps of a capture view's teardown that free the live modes'
// and the whiteboard's resources.
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/state/overlay_wheel_rules.h"
#include "capture/overlay/overlay_window.h"

#include <QFile>

namespace vex::capture {

// Lets go of what a capture view holds for its pin, its long image, its GIF recording and its
// whiteboard. The functions free a resource and also reset the state that goes with it, because
// painting and scrolling test that state before they touch the resource. The pin is reached
// through its guard, so one that has already gone away is not called.
void endPinnedEditingForTeardown(OverlayView& view) {
  auto& pinned = view.state().pinned;
  auto& resources = view.resources();
  if (pinned.editingPinnedArtifact) {
    if (PinEditingHost* pin = resources.pin()) pin->endPinnedImageEditing();
  }
  resources.setOriginatingPin(nullptr);
  pinned.editingPinnedArtifact = false;
}

void releaseLongCaptureResources(OverlayView& view) {
  auto& resources = view.resources();
  resources.stitcher.reset();
  // Frame buffers of a large screen run to tens of megabytes: hand the memory back.
  std::vector<uint8_t>().swap(resources.longFrameBuffer);
  std::vector<uint8_t>().swap(resources.longTransposedBuffer);
  auto& live = view.state().live;
  // The long image's painter and updateLongEditingViewport both return early once the editing flag
  // is off.
  live.longCaptureActive = false;
  live.longEditingActive = false;
  resources.longEditingImage = QImage();
  // The bar is hidden, not deleted: it stays a child of the view, and updateLongEditingScroller
  // can reuse it.
  if (resources.longEditingScroller) resources.longEditingScroller->hide();
  live.longEditingDocumentSize = {};
  live.longEditingScrollOffset = {};
  live.longEditingPixelsPerPoint = 0;
}

void releaseGifCapture(OverlayView& view) {
  // Recording ends before the pending path is judged, since that file may be removed below.
  captureSeams(view).capturePanel->finishGifRecording(view);
  auto& live = view.state().live;
  if (live.pendingGIFPath.isEmpty()) return;
  OverlayWindow* window = view.parentWindow();
  const QString recorded = window ? window->state().recordedGIFPath : QString();
  // Both paths go into this decision, so neither is cleared before it.
  const PendingGifCleanup cleanup = pendingGifCleanup(live.pendingGIFPath, recorded);
  if (cleanup.deletePendingFile) QFile::remove(live.pendingGIFPath);
  if (cleanup.clearRecordedFile && window) window->state().recordedGIFPath.clear();
  live.pendingGIFPath.clear();
}

void releaseWhiteboardSource(OverlayView& view) {
  auto& whiteboard = view.state().whiteboard;
  view.resources().whiteboardSourceImage = QImage();
  whiteboard.configured = false;
  whiteboard.sourceRect = {};
  whiteboard.scale = 1;
  whiteboard.wheelAccumulator = 0;
  whiteboard.draggingSource = false;
  whiteboard.viewportOffset = {};
  whiteboard.dragStartViewportOffset = {};
  // Set directly, because applyWhiteboardViewportTransform returns early once the whiteboard is no
  // longer configured.
  if (auto* content = view.whiteboardContentView()) content->setLayerTransform(QTransform());
}

}  // namespace vex::capture
