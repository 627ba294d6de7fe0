#pragma once
// Reading the screen by a rectangle of Qt's desktop (global, device-independent
// coordinates, y down), read at the pixel density of the screen that holds
// most of it. The process's grabber says where the rectangle lies in global
// pixels (the desktop's own pixels, origin at its top-left corner); that is
// worked out on the main thread, since it reads the screens, and the pixels
// may then be read on any thread. The plain form waits as every grab does,
// within its bound; the asynchronous one reads on a worker and answers on the
// main thread, for callers that must not hold the event loop.

#include <QImage>
#include <QRect>
#include <QRectF>

#include <functional>
#include <optional>

#include "platform/screen/screen_grab.h"

class QWindow;

namespace vex::platform {

struct GlobalPixelGrab {
  std::optional<QImage> image;  // the rectangle's size in pixels, or nothing on failure
  ScreenGrabError error;        // why not, when nothing
};

// Where the rectangle lies in global pixels; none when no screen holds any of
// it. Main thread.
std::optional<QRect> globalPixelRectFor(const QRectF& globalRect);
// A grab of a rectangle in global pixels. Any thread.
GlobalPixelGrab grabGlobalPixels(const QRect& globalPixelRect);

// A grab of a rectangle of Qt's desktop; fails with `EmptyRect` when no screen
// holds any of it. Main thread.
GlobalPixelGrab grabGlobalRect(const QRectF& globalRect);
// The same read on a worker: called on the main thread, `done` runs there too,
// also when the grab failed.
void grabGlobalRectAsync(const QRectF& globalRect, std::function<void(GlobalPixelGrab)> done);
// What lies under one of our windows: the window is cut out of the screen
// (it stays mapped), the event loop runs on for `settleMilliseconds` while the
// windows below repaint what it uncovered, the rectangle of Qt's desktop is
// grabbed and the window comes back. Called on the main thread, `done` runs
// there too, also when the grab failed or the window could not be cut out.
void grabBelowWindowAsync(QWindow* window, const QRectF& globalRect, int settleMilliseconds,
                          std::function<void(GlobalPixelGrab)> done);

}  // namespace vex::platform
