/*
 * Paints a device frame around the selection from a cached picture, so repeated paints with the
 * same style, selection, view size and pixel ratio only copy an image. The test for showing it
 * comes before the cache is looked at, so a live capture or a tiny selection neither draws nor
 * disturbs the kept picture.
 */
#include "capture/overlay/overlay_shell_preview.h"

#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"

#include <QPainter>

namespace vex::capture {

// From capture/output/device_shell.h, which cannot be included beside the
// view's state (both name the number of frame styles).
QImage shellPreviewImage(int64_t style, const QRectF& selectionRect, const QSizeF& viewSize, double scale);

bool shellPreviewShown(int64_t shellStyle, const QRectF& selection, bool liveCaptureRunning) {
  return shellStyle > 0 && shellStyle < kShellStyleCount && selection.width() >= 2 && selection.height() >= 2 &&
         !liveCaptureRunning;
}

void OverlayShellPreview::paintShellPreview(OverlayView& view, QPainter& painter) {
  const OverlayWindow* window = view.parentWindow();
  if (!window) return;
  const auto& live = view.state().live;
  const bool liveRunning = live.longCaptureActive || live.gifCaptureActive || live.delayCaptureActive;
  const QRectF selection = window->state().selectedRect.normalized();
  const int64_t style = view.state().tools.shellStyle;
  if (!shellPreviewShown(style, selection, liveRunning)) return;
  const Key key{style, view.widgetRectForViewRect(selection), QSizeF(view.size()),
                view.devicePixelRatioF() > 0 ? view.devicePixelRatioF() : 1.0};
  // A null picture is asked for again on the next paint even when the key matches, so a build that
  // gave nothing is retried.
  if (!(key == key_) || image_.isNull()) {
    image_ = shellPreviewImage(key.style, key.selection, key.viewSize, key.scale);
    key_ = key;
  }
  if (!image_.isNull()) painter.drawImage(QPointF(0, 0), image_);
}

}  // namespace vex::capture
