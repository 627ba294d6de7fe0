#pragma once
// The whiteboard edit probe the whiteboard-memory diagnostic runs on a real
// whiteboard capture window.

#include <QRectF>

namespace vex::capture {
class OverlayWindow;
}

namespace vex::selftest {

// Configures the window's whiteboard from the rectangle (view points) and
// checks text editing, zoom, pan, the saved state and the viewport's picture;
// false at the first missing piece.
bool debugConfigureWhiteboardForRect(capture::OverlayWindow& window, const QRectF& rect);

}  // namespace vex::selftest
