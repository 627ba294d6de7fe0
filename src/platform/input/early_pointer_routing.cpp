/*
 * Decides for each pointer event whether a capture window gets it now or it waits in kept_. Live
 * events enter through route, and handOver releases kept ones as windows appear; both pass through
 * deliver, which tracks the window a drag belongs to. Kept events leave strictly from the front,
 * so order survives even when windows show one by one.
 */
#include "platform/input/early_pointer_routing.h"

#include <algorithm>

namespace vex::platform {
namespace {

constexpr uint16_t kAllButtonsMask = 0x1f00;  // Button1Mask ... Button5Mask

// Button 1 gives 0x100, button 3 gives 0x400; a button outside 1 to 5 gives 0 and so never counts
// as held.
uint16_t buttonMask(uint8_t button) {
  return button >= 1 && button <= 5 ? uint16_t(0x100u << (button - 1)) : 0;
}

}  // namespace

uint16_t pointerButtonsAfter(const EarlyPointerEvent& event) {
  // The state predates the event, so the event's own button must be added or removed: a press of
  // button 1 with state 0 gives 0x100, its release with state 0x100 gives 0.
  const uint16_t held = event.state & kAllButtonsMask;
  switch (event.kind) {
    case PointerEventKind::Press:
      return held | buttonMask(event.button);
    case PointerEventKind::Release:
      return held & uint16_t(~buttonMask(event.button));
    case PointerEventKind::Motion:
      break;
  }
  return held;
}

void EarlyPointerRouting::reset() { *this = EarlyPointerRouting(); }

std::optional<uint32_t> EarlyPointerRouting::windowFor(const EarlyPointerEvent& event) const {
  // A drag stays with the window its press was made on, wherever it goes.
  if (pressedOn_ && event.kind != PointerEventKind::Press) return pressedOn_;
  // Where windows overlap, the one handed over first wins.
  for (const EarlyPointerWindow& w : windows_)
    if (w.contains(event.rootX, event.rootY)) return w.id;
  return std::nullopt;
}

EarlyPointerDelivery EarlyPointerRouting::deliver(const EarlyPointerEvent& event, uint32_t window) {
  // A second button pressed during a drag does not move the drag to another window.
  if (event.kind == PointerEventKind::Press && !pressedOn_) pressedOn_ = window;
  buttonHeld_ = pointerButtonsAfter(event) != 0;
  // Cleared only after the last button is up, so that release itself still went to the drag's
  // window.
  if (!buttonHeld_) pressedOn_.reset();
  return EarlyPointerDelivery{window, throughServer_, event};
}

std::optional<EarlyPointerDelivery> EarlyPointerRouting::route(const EarlyPointerEvent& event) {
  // While anything is kept, a new event is kept too, even if its window already shows; otherwise
  // it would overtake the earlier ones.
  std::optional<uint32_t> window = kept_.empty() ? windowFor(event) : std::nullopt;
  if (!window) {
    kept_.push_back(event);
    buttonHeld_ = pointerButtonsAfter(event) != 0;
    return std::nullopt;
  }
  return deliver(event, *window);
}

// The pointer leads into windows_, so a later handOver or reset may invalidate it.
const EarlyPointerWindow* EarlyPointerRouting::window(uint32_t id) const {
  auto it = std::find_if(windows_.begin(), windows_.end(), [id](const EarlyPointerWindow& w) { return w.id == id; });
  return it == windows_.end() ? nullptr : &*it;
}

std::vector<EarlyPointerDelivery> EarlyPointerRouting::handOver(const EarlyPointerWindow& window) {
  if (auto* known = const_cast<EarlyPointerWindow*>(this->window(window.id))) {
    *known = window;
  } else {
    windows_.push_back(window);
  }
  std::vector<EarlyPointerDelivery> delivered;
  size_t taken = 0;
  for (; taken < kept_.size(); ++taken) {
    // Looked up one by one, since delivering a press changes where the next event goes. With a
    // click on A and then a press on B kept, handing over A delivers the click, and the press
    // waits for B.
    const std::optional<uint32_t> target = windowFor(kept_[taken]);
    if (!target) break;  // its window is still to come: it and those after it wait
    // Kept events are sent through the server, so everything after them is.
    throughServer_ = true;
    delivered.push_back(deliver(kept_[taken], *target));
  }
  kept_.erase(kept_.begin(), kept_.begin() + long(taken));
  // deliver set the flag from older events; the last one still kept is the newest known.
  if (!kept_.empty()) buttonHeld_ = pointerButtonsAfter(kept_.back()) != 0;
  return delivered;
}

}  // namespace vex::platform
