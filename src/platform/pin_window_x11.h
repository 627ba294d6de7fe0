#pragma once
// What a pin window needs of the X server: to be a managed window kept above
// ordinary ones (skipping the taskbar and pager), and to know whether a
// compositor blends translucent windows and whether a window manager moves
// windows for us. Without a window manager nothing restacks, so a newly
// mapped pin is simply on top.

#include <QPoint>

#include <optional>

class QWindow;

namespace vex::platform {

// Sets _NET_WM_STATE_ABOVE, _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER on the window: as a property while it is unmapped,
// as client messages to the root window once it is mapped. False without an
// X11 connection or a native window.
bool keepPinWindowAbove(QWindow* window);
// A compositing manager owns _NET_WM_CM_S<screen>.
bool compositorRunning();
// Where the server has the window's top-left corner now, in Qt's global
// coordinates (the window manager may have moved it without our knowing yet).
std::optional<QPoint> windowRootOrigin(QWindow* window);
// A window manager announces itself through _NET_SUPPORTING_WM_CHECK.
bool windowManagerRunning();

}  // namespace vex::platform
