#pragma once
// The server-side blend (RENDER) over our windows on the toolkit's connection,
// and over an X window of any connection (the screen grabber's frozen-screen
// cover uses it on its own connection).

#include "platform/screen/server_side_blend.h"

#include <QColor>
#include <QSize>

#include <cstdint>

struct xcb_connection_t;

namespace vex::platform {

ServerSideBlend& x11ServerSideBlend();

// The RENDER picture format of a visual (a round trip); 0 when the server
// has no RENDER or no format for it.
uint32_t renderFormatForVisual(xcb_connection_t* c, uint32_t visual);

// The blend over an X window, given the picture format of its visual and its
// size in pixels. The requests are queued, not flushed.
void blendColorOverX11Window(xcb_connection_t* c, uint32_t window, uint32_t format, QSize pixels, const QColor& color);

}  // namespace vex::platform
