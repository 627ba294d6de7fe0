#pragma once
// The X11 screen grabber: MIT-SHM (xcb_shm_get_image in strips through one
// small shared segment that is kept for the grabber's life), with plain xcb_get_image
// when the server offers no shared memory or attaching the segment fails. It has its own
// connection to the display, guarded by a mutex, so grabs never queue behind
// the toolkit's traffic.

#include "platform/screen/screen_grab.h"

#include <QByteArray>

#include <cstdint>

#include <memory>

namespace vex::platform {

struct X11ScreenGrabberOptions {
  // false forces the xcb_get_image path (tests, and servers that lie about SHM).
  bool useSharedMemory = true;
  // Longest wait for one answer of the server, on a machine not busier than
  // one running task a core (a busier one waits longer, up to five times).
  int timeoutMilliseconds = 2000;
};

class X11ScreenGrabber : public ScreenGrabber {
 public:
  // Our window by its X window.
  std::unique_ptr<ConcealedWindow> concealWindow(QWindow* window) final;
  // Any client's window (0: none).
  virtual std::unique_ptr<ConcealedWindow> concealX11Window(uint32_t window) = 0;
};

// nullptr when the display cannot be opened. An empty name means $DISPLAY.
std::unique_ptr<X11ScreenGrabber> createX11ScreenGrabber(const QByteArray& displayName = {},
                                                      X11ScreenGrabberOptions options = {});

}  // namespace vex::platform
