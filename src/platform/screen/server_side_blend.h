#pragma once
// Drawing a translucent colour over what a window shows, in the display
// server, without the toolkit's backing store. A full-screen window that has
// just been mapped without a background still shows the screen below it; a
// server-side blend over it shows the first frame at once, long before the
// toolkit has filled a fresh screen-sized backing store. The request goes on
// the toolkit's own connection, so the toolkit's first real paint, sent later
// on that connection, always lands on top of it.

#include <QColor>
#include <QSize>

#include <cstdint>

class QWindow;
struct xcb_connection_t;

namespace vex::platform {

// Blends the colour (with its alpha) over the whole window, as the server has
// it now. False when there is no X11 connection, the window has no native
// window or the server lacks the RENDER extension; nothing is drawn then.
bool blendColorOverWindowOnServer(QWindow* window, const QColor& color);

// Waits until the server has done every request the toolkit sent so far (one
// round trip on its connection); false without an X11 connection.
bool finishToolkitRequests();

// The RENDER picture format of a visual (a round trip); 0 when the server
// has no RENDER or no format for it.
uint32_t renderFormatForVisual(xcb_connection_t* c, uint32_t visual);

// The same blend over an X window of any connection, given the picture format
// of its visual and its size in pixels. The requests are queued, not flushed.
void blendColorOverX11Window(xcb_connection_t* c, uint32_t window, uint32_t format, QSize pixels, const QColor& color);

}  // namespace vex::platform
