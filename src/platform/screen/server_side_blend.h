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

namespace vex::platform {

// Blends the colour (with its alpha) over the whole window, as the server has
// it now. False when there is no X11 connection, the window has no native
// window or the server lacks the RENDER extension; nothing is drawn then.
bool blendColorOverWindowOnServer(QWindow* window, const QColor& color);

// Waits until the server has done every request the toolkit sent so far (one
// round trip on its connection); false without an X11 connection.
bool finishToolkitRequests();

}  // namespace vex::platform
