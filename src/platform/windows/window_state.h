#pragma once
// The window-manager state (_NET_WM_STATE) of our managed windows, kept across
// hides. A window manager erases _NET_WM_STATE when a window is withdrawn, and
// the toolkit writes back only the states it knows of when it maps the window
// again: a pin shown after a capture would come back as an ordinary window
// (covered by the next window, listed in taskbars). The keeper gives a window
// its states again before every map, and asks the window manager for them
// once it manages the window again.

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <unordered_map>
#include <vector>

class QWidget;
class QWindow;

namespace vex::platform {

// Full atom names, "_NET_WM_STATE_ABOVE" and the like.
using WindowStateNames = std::vector<QByteArray>;

// Pins and the history dock: in front of ordinary windows, on no taskbar or pager.
WindowStateNames keptAboveWindowStates();

// The window's _NET_WM_STATE as the server holds it now (empty without X11 or
// a native window). The states the window manager sets by itself (focused,
// hidden) are left out: they are not the window's to ask for.
WindowStateNames windowStates(QWindow* window);
// Merges the states into the property of a window that is not mapped (read
// by the window manager when it takes the window on).
bool setStatesOnUnmappedWindow(QWindow* window, const WindowStateNames& states);
// Asks the window manager to add the states to a window it manages (client
// messages to the root window; without a window manager nobody reads them).
bool requestWindowStates(QWindow* window, const WindowStateNames& states);
// Asks the window manager to remove the states.
bool requestWindowStatesRemoved(QWindow* window, const WindowStateNames& states);
// Adds the states the way the window's mapping allows: into the property while
// it is unmapped, asked of the window manager once it is mapped. False without
// an X11 connection or a native window.
bool keepWindowStates(QWindow* window, const WindowStateNames& states);

class WindowStateKeeper final : public QObject {
 public:
  static WindowStateKeeper& instance();

  // Every show of the top-level window gives it these states (besides its own).
  void keepStates(QWidget* window, WindowStateNames states);
  // The next show gives the window back the states it has now: for windows
  // hidden for a while and shown again as they were.
  void restoreStatesOnNextShow(QWidget* window);
  // What the window is given on its next show (tests, diagnostics).
  WindowStateNames statesForNextShow(QWidget* window) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowStateKeeper() = default;
  void watch(QWidget* window);
  void windowAboutToMap(QWidget* window);

  struct Entry {
    QPointer<QWidget> widget;
    WindowStateNames kept;
    WindowStateNames once;
  };
  std::unordered_map<QObject*, Entry> entries_;
};

}  // namespace vex::platform
