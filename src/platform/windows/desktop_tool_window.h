#pragma once
// What the desktop tools' full-screen panel needs of the display server:
// whether a compositing manager or a window manager runs, and showing the
// panel in front with the keyboard. Until one stacking service serves every
// window, the panel's show and raise go through presentDesktopToolWindow.

class QWindow;

namespace vex::platform {

// A compositing manager owns _NET_WM_CM_S<n> of the default screen; without
// one a translucent window shows black behind its transparent pixels.
bool desktopToolCompositorRunning();
// A window manager owns WM_S<n> of the default screen.
bool desktopToolWindowManagerRunning();
// Brings the (already mapped, full-screen) window to the front and gives it
// the keyboard: asked of the window manager when one runs, else done here
// (raised on top of its siblings and given the input focus).
void presentDesktopToolWindow(QWindow* window);

}  // namespace vex::platform
