#pragma once
// Drawing a translucent colour over what a window shows, in the display
// server, without the toolkit's backing store. A full-screen window that has
// just been mapped without a background still shows the screen below it; a
// server-side blend over it shows the first frame at once, long before the
// toolkit has filled a fresh screen-sized backing store. The request goes on
// the toolkit's own connection, so the toolkit's first real paint, sent later
// on that connection, always lands on top of it.

#include <QColor>

class QWindow;

namespace vex::platform {

// The blend, from the display backend (`DisplayBackend::serverSideBlend`).
class ServerSideBlend {
 public:
  virtual ~ServerSideBlend() = default;
  // Blends the colour (with its alpha) over the whole window, as the server
  // has it now. False when there is no display, the window has no native
  // window or the server cannot blend; nothing is drawn then.
  virtual bool blendColorOverWindow(QWindow* window, const QColor& color) const = 0;
  // Waits until the server has done every request the toolkit sent so far
  // (one round trip on its connection); false without a display.
  virtual bool finishToolkitRequests() const = 0;
};

// A server that cannot blend.
class UnsupportedServerSideBlend final : public ServerSideBlend {
 public:
  bool blendColorOverWindow(QWindow*, const QColor&) const override { return false; }
  bool finishToolkitRequests() const override { return false; }
};

}  // namespace vex::platform
