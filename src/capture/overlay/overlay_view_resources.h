#pragma once
// What a capture view owns besides its plain state: the scrolling capture's
// frame stitcher and its two frame buffers, the long image being edited, and
// the pin a re-edited capture came from. The view's teardown frees them in
// its fixed order; every step tests for what it frees, so a second teardown
// finds nothing left.

#include "capture/stitch/long_image_stitcher.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QWheelEvent;

namespace vex::capture {

class OverlayView;
class OverlayWindow;

// A pin window whose capture is edited again inside it. The pins subsystem
// implements it on its pin window.
class PinEditingHost {
 public:
  virtual ~PinEditingHost() = default;
  // The pin window itself, so a capture notices when it goes away.
  virtual QObject* pinObject() = 0;
  // Shows the view (and the capture window's toolbar) inside the pin at the
  // given logical size; false refuses.
  virtual bool attachEditingView(OverlayView& view, OverlayWindow& controller, QSizeF logicalSize) = 0;
  virtual void endPinnedImageEditing() = 0;
  // A wheel event over the edited capture that no capture rule took.
  virtual void scrollWheel(QWheelEvent& event) = 0;
  // The pin's resize cursor at a point of the pin window (its own widget
  // coordinates); false where the pin has no edge or corner (the editor keeps its cursor).
  virtual bool updateResizeCursorAtWindowPoint(const QPointF& windowPoint) {
    (void)windowPoint;
    return false;
  }
};

struct OverlayViewResources {
  std::unique_ptr<LongImageStitcher> stitcher;
  std::vector<uint8_t> longFrameBuffer;       // the current frame's pixels
  std::vector<uint8_t> longTransposedBuffer;  // the same frame transposed (horizontal captures)
  QImage longEditingImage;
  QImage whiteboardSourceImage;  // the frozen region a whiteboard was made from
  QPointer<QWidget> snapshotHostView;  // shows the long image being edited, below the chrome
  QPointer<QWidget> longEditingScroller;  // a QScrollBar beside the viewport
  PinEditingHost* originatingPin = nullptr;
  QPointer<QObject> originatingPinObject;  // guards originatingPin

  // The pin, while it still exists.
  PinEditingHost* pin() const { return originatingPinObject ? originatingPin : nullptr; }
  void setOriginatingPin(PinEditingHost* host) {
    originatingPin = host;
    originatingPinObject = host ? host->pinObject() : nullptr;
  }
};

// The teardown steps of a capture view, in the order the view runs them.
// Ends the editing of a pinned capture in its pin.
void endPinnedEditingForTeardown(OverlayView& view);
// Frees the stitcher and both frame buffers and ends the scrolling capture
// and the long-image editing (the long image is released).
void releaseLongCaptureResources(OverlayView& view);
// Finishes a running GIF recording and deletes its pending file unless it is
// another file than the window's recording.
void releaseGifCapture(OverlayView& view);
// Releases the whiteboard's source image and ends the whiteboard: no source
// region, scale 1, no scroll, the content view's transform back to identity.
// The background colour stays the user's choice.
void releaseWhiteboardSource(OverlayView& view);

}  // namespace vex::capture
