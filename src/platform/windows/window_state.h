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
inline WindowStates keptAboveWindowStates() {
  return {WindowState::Above, WindowState::SkipTaskbar, WindowState::SkipPager};
}

// A window's states on the display server, from the display backend
// (`DisplayBackend::windowStateControl`). Without a native window, or on a
// server without window-manager states, nothing is read and every call is false.
class WindowStateControl {
 public:
  virtual ~WindowStateControl() = default;
  // The window's states as the server holds them now. The states the window
  // manager sets by itself (focused, hidden) are left out: they are not the
  // window's to ask for.
  virtual WindowStates windowStates(QWindow* window) = 0;
  // Merges the states into what a window that is not mapped carries (read by
  // the window manager when it takes the window on).
  virtual bool setStatesOnUnmappedWindow(QWindow* window, const WindowStates& states) = 0;
  // Asks the window manager to add the states to a window it manages (without
  // a window manager nobody reads the request).
  virtual bool requestWindowStates(QWindow* window, const WindowStates& states) = 0;
  // Asks the window manager to remove the states.
  virtual bool requestWindowStatesRemoved(QWindow* window, const WindowStates& states) = 0;
  // Adds the states the way the window's mapping allows: carried while it is
  // unmapped, asked of the window manager once it is mapped.
  virtual bool keepWindowStates(QWindow* window, const WindowStates& states) = 0;
};

// A server that keeps no window states.
class UnsupportedWindowStateControl final : public WindowStateControl {
 public:
  WindowStates windowStates(QWindow*) override { return {}; }
  bool setStatesOnUnmappedWindow(QWindow*, const WindowStates&) override { return false; }
  bool requestWindowStates(QWindow*, const WindowStates&) override { return false; }
  bool requestWindowStatesRemoved(QWindow*, const WindowStates&) override { return false; }
  bool keepWindowStates(QWindow*, const WindowStates&) override { return false; }
};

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
