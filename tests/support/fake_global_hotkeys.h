#pragma once
// Test double of the system hot-key service: records registrations, refuses
// the combinations a test marks as taken, and can fire events.

#include "platform/input/global_hotkeys.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vex::test {

class FakeGlobalHotkeys : public platform::GlobalHotkeys {
 public:
  struct Registration {
    uint32_t keyCode, modifiers;
    platform::GlobalHotkeyId id;
  };

  int32_t registerHotkey(uint32_t keyCode, uint32_t modifiers, platform::GlobalHotkeyId id,
                         platform::GlobalHotkeyRef* ref) override {
    *ref = 0;
    if (taken.count({keyCode, modifiers})) return platform::kHotkeyStatusExists;
    *ref = next++;
    live[*ref] = {keyCode, modifiers, id};
    return platform::kHotkeyStatusOk;
  }
  int32_t unregisterHotkey(platform::GlobalHotkeyRef ref) override {
    if (failUnregister) return platform::kHotkeyStatusInvalid;
    const auto it = live.find(ref);
    if (it == live.end()) return platform::kHotkeyStatusInvalid;
    released.push_back({it->second.keyCode, it->second.modifiers});
    live.erase(it);
    return platform::kHotkeyStatusOk;
  }
  void setEventHandler(EventHandler h) override { handler = std::move(h); }

  const Registration* findById(uint32_t id) const {
    for (const auto& [ref, r] : live)
      if (r.id.id == id) return &r;
    return nullptr;
  }
  void fire(uint32_t signature, uint32_t id, bool pressed) {
    if (handler) handler({signature, id}, pressed ? platform::GlobalHotkeyEventKind::Pressed
                                                  : platform::GlobalHotkeyEventKind::Released);
  }

  std::set<std::pair<uint32_t, uint32_t>> taken;
  std::map<platform::GlobalHotkeyRef, Registration> live;
  // Every combination let go, in order: a grab let go and taken again had a
  // moment in which a press reached the focused window instead.
  std::vector<std::pair<uint32_t, uint32_t>> released;
  bool failUnregister = false;
  EventHandler handler;
  platform::GlobalHotkeyRef next = 1;
};

}  // namespace vex::test
