#pragma once
// The window-manager states of our managed windows, kept across
// hides. A window manager erases _NET_WM_STATE when a window is withdrawn, and
// the toolkit writes back only the states it knows of when it maps the window
// again: a pin shown after a capture would come back as an ordinary window
// (covered by the next window, listed in taskbars). The keeper gives a window
// its states again before every map, and asks the window manager for them
// once it manages the window again.

#include <QObject>
#include <QPointer>

#include <unordered_map>
#include <vector>

class QWidget;
class QWindow;

namespace vex::platform {

// What a window manager keeps for a window it manages.
enum class WindowState {
  Above,
  Below,
  SkipTaskbar,
  SkipPager,
  Sticky,
  Fullscreen,
  MaximizedVertical,
  MaximizedHorizontal,
  Shaded,
  Modal,
  DemandsAttention,
};
using WindowStates = std::vector<WindowState>;

// Pins and the history dock: in front of ordinary windows, on no taskbar or pager.
WindowStates keptAboveWindowStates();

// The window's states as the display server holds them now (empty without a
// native window or a backend that keeps states). The states the window manager sets by itself (focused,
// hidden) are left out: they are not the window's to ask for.
WindowStates windowStates(QWindow* window);
// Merges the states into the property of a window that is not mapped (read
// by the window manager when it takes the window on).
bool setStatesOnUnmappedWindow(QWindow* window, const WindowStates& states);
// Asks the window manager to add the states to a window it manages (client
// messages to the root window; without a window manager nobody reads them).
bool requestWindowStates(QWindow* window, const WindowStates& states);
// Asks the window manager to remove the states.
bool requestWindowStatesRemoved(QWindow* window, const WindowStates& states);
// Adds the states the way the window's mapping allows: into the property while
// it is unmapped, asked of the window manager once it is mapped. False without
// an X11 connection or a native window.
bool keepWindowStates(QWindow* window, const WindowStates& states);

class WindowStateKeeper final : public QObject {
 public:
  static WindowStateKeeper& instance();

  // Every show of the top-level window gives it these states (besides its own).
  void keepStates(QWidget* window, WindowStates states);
  // The next show gives the window back the states it has now: for windows
  // hidden for a while and shown again as they were.
  void restoreStatesOnNextShow(QWidget* window);
  // What the window is given on its next show (tests, diagnostics).
  WindowStates statesForNextShow(QWidget* window) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowStateKeeper() = default;
  void watch(QWidget* window);
  void windowAboutToMap(QWidget* window);

  struct Entry {
    QPointer<QWidget> widget;
    WindowStates kept;
    WindowStates once;
  };
  std::unordered_map<QObject*, Entry> entries_;
};

}  // namespace vex::platform
