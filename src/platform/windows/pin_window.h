#pragma once
// What a pin window needs of the display server: to be a managed window kept
// above ordinary ones (skipping the taskbar and pager), and to know whether a
// compositor blends translucent windows and whether a window manager moves
// windows for us. Without a window manager nothing restacks, so a newly
// mapped pin is simply on top.

#include <QPoint>
#include <QPointF>

#include <optional>

class QWindow;

namespace vex::platform {

// Keeps the window above ordinary ones and off the taskbar and pager: set
// while it is unmapped, asked of the window manager once it is mapped. False
// without a display connection or a native window.
bool keepPinWindowAbove(QWindow* window);
// A compositing manager owns _NET_WM_CM_S<screen>.
bool compositorRunning();
// Where the server has the window's top-left corner now, in Qt's global
// coordinates (the window manager may have moved it without our knowing yet).
std::optional<QPoint> windowRootOrigin(QWindow* window);
// A window manager announces itself through _NET_SUPPORTING_WM_CHECK.
bool windowManagerRunning();
// Lets the pointer pass through the window (an empty input region) or gives
// the window the pointer back over all of it, whatever its size later (the
// default input region). Unlike the toolkit's transparent-for-input flag this
// leaves the window's keys, its window-manager state (kept above others) and
// its place in the stack alone. False without an X11 connection or a native
// window.
bool setWindowPassesPointer(QWindow* window, bool passes);
// Whether the pointer's first button is held down now.
bool primaryButtonHeld();
// Hands the move of a window to the window manager as a press of the first
// button at `pressGlobal` (Qt global coordinates) began it: the manager moves
// the window by the pointer's distance from the press, so a program slow to
// see the press does not leave the window behind the pointer. False when no
// manager offers moves (_NET_WM_MOVERESIZE in _NET_SUPPORTED) or without a
// native window.
bool startWindowManagerMove(QWindow* window, const QPointF& pressGlobal);
// Asks the window manager to end a move it runs for the window
// (_NET_WM_MOVERESIZE_CANCEL); a manager that runs none ignores it.
void cancelWindowManagerMove(QWindow* window);

}  // namespace vex::platform
