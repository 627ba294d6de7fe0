#pragma once
// Where the pointer's events go while a capture gets ready (the early
// pointer): kept until a capture window shows at their place, then handed to
// that window in the order made. A press goes to the window it was made on,
// and so do the moves and the release that follow it, as the display server
// itself delivers a drag. Plain logic: the display backend feeds it events in
// root-window pixels and sends them where it says.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vex::platform {

enum class PointerEventKind { Press, Motion, Release };

struct EarlyPointerEvent {
  PointerEventKind kind = PointerEventKind::Motion;
  uint8_t button = 0;   // 1 = left ... 5 (press and release)
  uint16_t state = 0;   // the buttons and modifiers held before the event (X core state)
  int rootX = 0;
  int rootY = 0;
  std::array<uint8_t, 32> raw{};  // the server's event as received, for the backend
};

// A capture window in root-window pixels.
struct EarlyPointerWindow {
  uint32_t id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct EarlyPointerDelivery {
  uint32_t window = 0;
  // Sent through the display server rather than handled at once: events
  // kept earlier went that way, and what follows must not overtake them.
  bool throughServer = false;
  EarlyPointerEvent event;
};

class EarlyPointerRouting {
 public:
  // A new capture: nothing kept, no window yet.
  void reset();
  // An event the hold reported: where it goes now, or none while it is kept
  // (no capture window at its place yet, or earlier events still kept).
  std::optional<EarlyPointerDelivery> route(const EarlyPointerEvent& event);
  // A capture window shows (again: its place is updated): the kept events
  // that now have a window, in order.
  std::vector<EarlyPointerDelivery> handOver(const EarlyPointerWindow& window);
  // A button is down after the last event seen.
  bool buttonHeld() const { return buttonHeld_; }
  // Nothing kept and nothing held, with a window to take the pointer: the
  // hold can end.
  bool mayLetGo() const { return !windows_.empty() && kept_.empty() && !buttonHeld_; }
  size_t keptCount() const { return kept_.size(); }
  // A window handed over, or nullptr.
  const EarlyPointerWindow* window(uint32_t id) const;

 private:
  std::optional<uint32_t> windowFor(const EarlyPointerEvent& event) const;
  EarlyPointerDelivery deliver(const EarlyPointerEvent& event, uint32_t window);

  std::vector<EarlyPointerWindow> windows_;
  std::vector<EarlyPointerEvent> kept_;
  std::optional<uint32_t> pressedOn_;
  bool buttonHeld_ = false;
  bool throughServer_ = false;
};

// The buttons held after the event, as X core state bits (Button1Mask ...).
uint16_t pointerButtonsAfter(const EarlyPointerEvent& event);

}  // namespace vex::platform
