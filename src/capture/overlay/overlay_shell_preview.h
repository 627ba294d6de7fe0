#pragma once
// The live device frame drawn around the selection while it is edited.

#include "capture/overlay/overlay_seams.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

namespace vex::capture {

// Whether the frame of `shellStyle` shows around a selection: a known frame
// (1..17), a selection of at least 2 x 2 points and no live capture running.
bool shellPreviewShown(int64_t shellStyle, const QRectF& selection, bool liveCaptureRunning);

class OverlayShellPreview final : public DeviceShellPreview {
 public:
  void paintShellPreview(OverlayView& view, QPainter& painter) override;

 private:
  // The last frame drawn; made again only when what it shows changed.
  struct Key {
    int64_t style = 0;
    QRectF selection;
    QSizeF viewSize;
    double scale = 0;
    bool operator==(const Key&) const = default;
  };
  Key key_;
  QImage image_;
};

}  // namespace vex::capture
