#pragma once

#include <array>

namespace vex::app {

// One shortcut as stored: a macOS virtual key code and a Carbon modifier mask.
struct ShortcutRecord {
  int keyCode = 0;
  int modifiers = 0;
  bool enabled = false;
};

inline constexpr int kGlobalShortcutSlotCount = 15;
inline constexpr int kInAppShortcutSlotCount = 5;
inline constexpr int kInAppDeleteSlot = 2;

// The in-app slots (undo, redo, delete, save, copy) that launch switches off:
// Command-V (which must stay paste), a repeat of an earlier in-app slot, or a
// shortcut an enabled global hot key already takes. The delete slot is fixed
// to the Delete key and never switched off. Key code 0 is never compared.
std::array<bool, kInAppShortcutSlotCount> inAppSlotsToSwitchOff(
    const std::array<ShortcutRecord, kGlobalShortcutSlotCount>& global,
    const std::array<ShortcutRecord, kInAppShortcutSlotCount>& inApp);

}  // namespace vex::app
