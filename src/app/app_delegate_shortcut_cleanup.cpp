/*
 * Decides in one pass over the in-app slots which must give up their shortcut, and only reports
 * it; storing the change is left to the caller.
 */
#include "app/app_delegate_shortcut_cleanup.h"

namespace vex::app {

std::array<bool, kInAppShortcutSlotCount> inAppSlotsToSwitchOff(
    const std::array<ShortcutRecord, kGlobalShortcutSlotCount>& global,
    const std::array<ShortcutRecord, kInAppShortcutSlotCount>& inApp) {
  constexpr int kKeyCodeV = 9;
  constexpr int kCommandMask = 0x100;
  constexpr int kKeyCodeDelete = 51;
  std::array<bool, kInAppShortcutSlotCount> switchOff{};
  std::array<ShortcutRecord, kInAppShortcutSlotCount> kept{};  // empty (not enabled) by default
  for (int slot = 0; slot < kInAppShortcutSlotCount; ++slot) {
    if (slot == kInAppDeleteSlot) {
      // Ignores the stored record, so a later slot set to plain Delete counts as a repeat.
      kept[slot] = {kKeyCodeDelete, 0, true};
      continue;
    }
    const ShortcutRecord& record = inApp[slot];
    // A disabled slot has nothing to switch off and blocks no later slot.
    if (!record.enabled) continue;
    bool clash = record.keyCode == kKeyCodeV && record.modifiers == kCommandMask;
    if (!clash && record.keyCode != 0) {
      // Of two equal shortcuts the earlier stays: if slots 0 and 3 both hold key 6 with mask 256,
      // only slot 3 is marked.
      for (int earlier = 0; earlier < slot && !clash; ++earlier) {
        clash = kept[earlier].enabled && kept[earlier].keyCode == record.keyCode &&
                kept[earlier].modifiers == record.modifiers;
      }
      for (const ShortcutRecord& hotkey : global) {
        if (clash) break;
        clash = hotkey.enabled && hotkey.keyCode == record.keyCode && hotkey.modifiers == record.modifiers;
      }
    }
    if (clash) {
      switchOff[slot] = true;
    } else {
      kept[slot] = record;
    }
  }
  return switchOff;
}

}  // namespace vex::app
