// The device frame's live preview: refreshed with the selection chrome, so
// that it follows every change of the selection, the chosen frame and the
// live modes, and painted from the layer it leaves.
#include "capture/overlay/overlay_view_shell_preview.h"

#include "capture/output/device_shell.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"

namespace vex::capture {

bool shellPreviewShown(int64_t shellStyle, const QRectF& selection, bool liveCaptureRunning) {
  return shellStyle > 0 && shellStyle < kShellStyleCount && selection.width() >= 2 && selection.height() >= 2 &&
         !liveCaptureRunning;
}

void OverlayView::updateShellChromePreview() {
  if (!shellPreviewLayer_) return;
  ShellPreviewLayer& layer = *shellPreviewLayer_;
  const auto& live = state_.live;
  const bool liveRunning = live.longCaptureActive || live.gifCaptureActive || live.delayCaptureActive;
  const QRectF selection = parentWindow_ ? parentWindow_->state().selectedRect().normalized() : QRectF();
  const int64_t style = state_.tools.shellStyle;
  if (!shellPreviewShown(style, selection, liveRunning)) {
    // The bitmap is as large as the screen: it goes as soon as no frame shows.
    layer = ShellPreviewLayer();
    return;
  }
  const QRectF widgetSelection = widgetRectForViewRect(selection);
  const QSizeF viewSize(size());
  const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
  const bool unchanged = !layer.contents.isNull() && layer.drawnStyle == style &&
                         layer.drawnSelection == widgetSelection && layer.drawnViewSize == viewSize &&
                         layer.contentsScale == scale;
  if (!unchanged) {
    layer.contents = shellPreviewImage(style, widgetSelection, viewSize, scale);
    layer.contentsScale = scale;
    layer.drawnStyle = style;
    layer.drawnSelection = widgetSelection;
    layer.drawnViewSize = viewSize;
  }
  layer.hidden = layer.contents.isNull();
}

}  // namespace vex::capture
