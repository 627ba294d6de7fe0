#pragma once
// Test double of the system hot-key service: records registrations, refuses
// the combinations a test marks as taken, and can fire events.

#include "platform/input/global_hotkeys.h"

#include <map>
#include <set>
#include <utility>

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
    return live.erase(ref) ? platform::kHotkeyStatusOk : platform::kHotkeyStatusInvalid;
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
  bool failUnregister = false;
  EventHandler handler;
  platform::GlobalHotkeyRef next = 1;
};

}  // namespace vex::test
