#pragma once
// What a top-level window is to the desktop, given through one call when the
// window is made. Everything shown during a capture is outside the window
// manager (no frame, never moved or restacked by it; the stacking service
// keeps its order); pins, the history dock and the desktop tools' panel are
// managed windows kept in front of ordinary ones.

#include <QtCore/qnamespace.h>

class QWidget;

namespace vex::platform {

enum class WindowRole {
  Ordinary,        // a window like any other program's (settings, dialogs)
  CaptureSurface,  // a capture window covering its screen
  CaptureControl,  // the toolbar, pickers and panels shown during a capture
  Hint,            // tips, HUDs and toasts: shown, never taking the focus
  HiddenHelper,    // a window kept off screen for what it renders
  Pin,             // a pin: in front of ordinary windows, on no taskbar or pager
  Dock,            // the history dock: as a pin
  ToolPanel,       // the desktop tools' full-screen panel, in front of ordinary windows
  FrontDialog,     // a dialog or alert waiting for an answer: in front of the pins and the dock
};

// The window flags the role adds to a window's own (Qt::Tool, Qt::ToolTip,
// not accepting focus... stay the window's).
Qt::WindowFlags windowFlagsForRole(WindowRole role);
// Gives a top-level window, before it is first shown, its role: the role's
// flags, and for a managed role the states and the stacking level it keeps
// across hides. A window left outside the window manager takes its level
// from the stacking service (`WindowStacking::keepAtLevel`).
void setWindowRole(QWidget* window, WindowRole role);
// Whether the window is outside the window manager (a capture's window, a
// tip, a HUD, a toast).
bool isUnmanagedWindow(const QWidget* window);

}  // namespace vex::platform
