#pragma once
// Reading the screen by a rectangle in global pixels: the desktop's own
// pixels, origin at its top-left corner, y down (a screen's Qt geometry times
// its pixel ratio). The plain form waits as every grab does, within its bound;
// the asynchronous one reads on a worker and answers on the main thread, for
// callers that must not hold the event loop.

#include <QImage>
#include <QRect>

#include <functional>
#include <optional>

#include "platform/screen/screen_grab.h"

namespace vex::platform {

struct GlobalPixelGrab {
  std::optional<QImage> image;  // the rectangle's size, or nothing on failure
  ScreenGrabError error;        // why not, when nothing
};

GlobalPixelGrab grabGlobalPixels(const QRect& globalPixelRect);
// `done` runs on the main thread, also when the grab failed.
void grabGlobalPixelsAsync(const QRect& globalPixelRect, std::function<void(GlobalPixelGrab)> done);

}  // namespace vex::platform
