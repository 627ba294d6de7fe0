#pragma once
// The order our own override-redirect windows keep on the X server: by window
// level (the design's numbers: a higher level is in front), and within one
// level by the order in which they were last shown or raised. Plain logic; the
// service in window_stacking.h applies it to the server.

#include <cstdint>
#include <vector>

namespace vex::platform {

// Window levels as the design numbers them.
inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kFloatingWindowLevel = 3;
inline constexpr int kScreenSaverWindowLevel = 1000;
// The desktop tools' full-screen panel: in front of ordinary and floating
// windows (the settings window among them).
inline constexpr int kDesktopToolPanelLevel = 27;
// Pins and the history dock: in front of every window of ours but a capture's
// (a capture hides them unless Capture Clear is off).
inline constexpr int kFrontManagedWindowLevel = kScreenSaverWindowLevel - 1;

struct StackRequest {
  uint64_t window = 0;
  uint64_t sibling = 0;  // stacked directly under it; 0: to the top of the whole stack
  friend bool operator==(const StackRequest&, const StackRequest&) = default;
};

class WindowStackingOrder {
 public:
  // The window goes in front of every other window of its level (a show or a
  // raise); a window already kept moves.
  void windowShown(uint64_t window, int level);
  // Changes the level and keeps the window's place among the shown ones.
  void setLevel(uint64_t window, int level);
  void windowHidden(uint64_t window);
  bool contains(uint64_t window) const;
  int levelOf(uint64_t window) const;  // kNormalWindowLevel when not kept

  std::vector<uint64_t> bottomToTop() const;

 private:
  struct Entry {
    uint64_t window;
    int level;
    uint64_t sequence;
  };
  std::vector<Entry> entries_;
  uint64_t nextSequence_ = 1;
};

// The requests that put the windows, bottom to top, at the top of the stack in
// that order: the highest is raised to the top, every next lower one stacked
// directly under the one before it. Working down, no window is ever lifted over
// one that stays above it, so windows already in order do not move at all and
// the pointer never crosses into a lower window on the way (a panel under the
// pointer would otherwise see it leave and come back on every restack).
std::vector<StackRequest> restackRequests(const std::vector<uint64_t>& bottomToTop);

}  // namespace vex::platform
