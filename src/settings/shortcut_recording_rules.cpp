/*
 * Decides whether a recorded key combination may belong to a slot, and stores it if so.
 * applyShortcutCombination checks the capture index and hands over to applyGlobal or applyInApp,
 * which look for conflicts in the store, then try the combination on the system, and write only
 * after both pass. A global slot is also registered, and its old values are put back if that
 * fails. All state lives in the store and registrations passed in, and an empty result means
 * success.
 */
#include "settings/shortcut_recording_rules.h"

#include <algorithm>

namespace vex::settings {

using namespace vex::app;

const std::array<uint32_t, 20>& functionKeyCodes() {
  static const std::array<uint32_t, 20> codes = {122, 120, 99,  118, 96,  97, 98, 100, 101, 109,
                                                 103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
  return codes;
}

namespace {

bool sameCombination(uint32_t k1, uint32_t m1, uint32_t k2, uint32_t m2) { return k1 == k2 && m1 == m2; }

ShortcutRefusal text(const char* message) { return {ShortcutRefusal::Kind::Text, message, {}}; }
ShortcutRefusal ownedBy(const char* title) { return {ShortcutRefusal::Kind::ConflictWithSlot, {}, title}; }
ShortcutRefusal system() { return {ShortcutRefusal::Kind::ConflictWithSystem, {}, {}}; }

// Slots that are turned off own nothing, so their stored combination can be taken by another. The
// lowest matching slot is the one named, and an `exceptSlot` of -1 leaves none out.
std::optional<ShortcutRefusal> conflictWithInApp(const ShortcutSettingsStore& store, uint32_t k, uint32_t m,
                                                 int exceptSlot) {
  for (int slot = 0; slot < kInAppShortcutSlotCount; ++slot) {
    if (slot == exceptSlot || !inAppShortcutEnabled(store, slot)) continue;
    if (sameCombination(inAppShortcutKeyCode(store, slot), inAppShortcutModifiers(store, slot), k, m))
      return ownedBy(inAppShortcutTitle(slot));
  }
  return std::nullopt;
}

std::optional<ShortcutRefusal> conflictWithGlobal(const ShortcutSettingsStore& store, uint32_t k, uint32_t m,
                                                  int exceptSlot) {
  for (int slot = 0; slot < kHotkeySlotCount; ++slot) {
    if (slot == exceptSlot || !hotkeySlotEnabled(store, slot)) continue;
    if (sameCombination(hotkeySlotKeyCode(store, slot), hotkeySlotModifiers(store, slot), k, m))
      return ownedBy(hotkeySlotTitle(slot));
  }
  return std::nullopt;
}

// An empty optional means the key was not in the store, which the roll-back must tell apart from a
// stored value.
struct StoredSlotValues {
  std::optional<int64_t> keyCode, modifiers;
  std::optional<bool> enabled;
};

std::optional<ShortcutRefusal> applyGlobal(ShortcutSettingsStore& store, ShortcutRegistrations& sys, int slot,
                                           uint32_t k, uint32_t m) {
  // Recording the slot's present combination again succeeds without a trial or a write. A slot
  // that is off goes through the full check, since it has to be turned on.
  if (hotkeySlotEnabled(store, slot) &&
      sameCombination(hotkeySlotKeyCode(store, slot), hotkeySlotModifiers(store, slot), k, m))
    return std::nullopt;
  const auto& fKeys = functionKeyCodes();
  if (m == 0 && std::find(fKeys.begin(), fKeys.end(), k) == fKeys.end())
    return text("全局快捷键需要至少一个修饰键（F1–F24 除外）");
  // -1 compares against all the in-app slots, while the global check below leaves out the slot
  // being changed.
  if (auto conflict = conflictWithInApp(store, k, m, -1)) return conflict;
  if (auto conflict = conflictWithGlobal(store, k, m, slot)) return conflict;

  // From here on the slot is unregistered, so each failing return below registers it again first.
  sys.unregisterShortcutAtIndex(slot);
  // The trial is always taken down before anything else happens, whether it
  // was granted or not, so no grab of ours outlives the check.
  const bool granted = sys.registerTrial(k, m);
  const bool released = sys.unregisterTrial();
  // The grant is looked at before the release, so when both fail the user is told of the system
  // conflict.
  if (!granted) {
    sys.registerShortcutAtIndex(slot);
    return system();
  }
  if (!released) {
    sys.registerShortcutAtIndex(slot);
    return text("快捷键验证清理失败，请重试");
  }

  const std::string prefix = hotkeySlotPrefix(slot);
  const std::string codeKey = keyCodeKey(prefix), modsKey = modifiersKey(prefix), onKey = enabledKey(prefix);
  const StoredSlotValues before{store.storedInteger(codeKey), store.storedInteger(modsKey), store.storedBool(onKey)};
  // registerShortcutAtIndex is given only the slot number, so the combination has to be stored
  // before that call.
  store.setInteger(codeKey, k);
  store.setInteger(modsKey, m);
  store.setBool(onKey, true);
  store.synchronize();
  if (sys.registerShortcutAtIndex(slot)) return std::nullopt;

  // A key that was absent is removed again instead of being left with a value, so the slot reads
  // as it did before.
  const auto restoreInteger = [&](const std::string& key, const std::optional<int64_t>& value) {
    if (value) store.setInteger(key, *value);
    else store.removeValue(key);
  };
  restoreInteger(codeKey, before.keyCode);
  restoreInteger(modsKey, before.modifiers);
  if (before.enabled) store.setBool(onKey, *before.enabled);
  else store.removeValue(onKey);
  store.synchronize();
  sys.registerShortcutAtIndex(slot);
  return text("快捷键保存失败，原配置已恢复");
}

std::optional<ShortcutRefusal> applyInApp(ShortcutSettingsStore& store, ShortcutRegistrations& sys, int index,
                                          uint32_t k, uint32_t m) {
  // Only the upper bound is tested, because the caller sends no index below kInAppCaptureIndexBase
  // here. Index 103 becomes slot 3.
  if (index >= kInAppCaptureIndexBase + kInAppShortcutSlotCount) return text("快捷键索引无效");
  if (index == kFixedDeleteCaptureIndex) return text("删除固定为 Delete，不能自定义");
  // The modifiers are not looked at, so Esc is refused in combinations too.
  if (k == kKeyCodeEscape) return text("Esc 固定用于退出截图");
  const int slot = index - kInAppCaptureIndexBase;
  if (inAppShortcutEnabled(store, slot) &&
      sameCombination(inAppShortcutKeyCode(store, slot), inAppShortcutModifiers(store, slot), k, m))
    return std::nullopt;
  if (auto conflict = conflictWithInApp(store, k, m, slot)) return conflict;
  if (auto conflict = conflictWithGlobal(store, k, m, -1)) return conflict;
  // The trial only asks whether the system would grant the combination. An in-app slot is stored
  // but not registered, so there is nothing to roll back afterwards, and no modifier is required.
  const bool granted = sys.registerTrial(k, m);
  const bool released = sys.unregisterTrial();
  if (!granted) return system();
  if (!released) return text("快捷键验证清理失败，请重试");
  const std::string prefix = inAppShortcutPrefix(slot);
  store.setInteger(keyCodeKey(prefix), k);
  store.setInteger(modifiersKey(prefix), m);
  store.setBool(enabledKey(prefix), true);
  store.synchronize();
  return std::nullopt;
}

}  // namespace

std::optional<ShortcutRefusal> applyShortcutCombination(ShortcutSettingsStore& store, ShortcutRegistrations& sys,
                                                        int captureIndex, uint32_t keyCode, uint32_t modifiers) {
  // Matches Command alone with V; a further modifier makes it a different combination that passes.
  // This comes before the index checks, so it applies to both kinds of slot.
  if (modifiers == kCarbonCommandMask && keyCode == kKeyCodeV) return text("不能使用 ⌘V，会破坏系统粘贴");
  if (captureIndex < 0) return text("快捷键索引无效");
  if (captureIndex < kInAppCaptureIndexBase) {
    // Indexes between the last global slot and 99 belong to no slot and are refused.
    if (captureIndex >= kHotkeySlotCount) return text("快捷键索引无效");
    return applyGlobal(store, sys, captureIndex, keyCode, modifiers);
  }
  return applyInApp(store, sys, captureIndex, keyCode, modifiers);
}

void clearGlobalShortcut(ShortcutSettingsStore& store, ShortcutRegistrations& sys, int slot) {
  if (slot < 0 || slot >= kHotkeySlotCount) return;
  // The slot lets go of its combination before the store marks it as off.
  sys.unregisterShortcutAtIndex(slot);
  store.setBool(enabledKey(hotkeySlotPrefix(slot)), false);
  store.synchronize();
  sys.registerShortcutAtIndex(slot);
}

void clearInAppShortcut(ShortcutSettingsStore& store, int slot) {
  // Slot 2 is the fixed Delete one, capture index 102 less the base of 100.
  if (slot < 0 || slot >= kInAppShortcutSlotCount || slot == 2) return;
  store.setBool(enabledKey(inAppShortcutPrefix(slot)), false);
  store.synchronize();
}

RecordingKeyAction recordingKeyAction(int captureIndex, uint32_t keyCode) {
  // Tested first and without regard to modifiers, so neither delete key can be recorded as part of
  // a combination.
  if (keyCode == kKeyCodeDelete || keyCode == kKeyCodeForwardDelete) return RecordingKeyAction::Clear;
  // On an in-app row Esc goes on to Apply, where applyInApp refuses it with its own message.
  if (keyCode == kKeyCodeEscape && captureIndex < kInAppCaptureIndexBase) return RecordingKeyAction::Cancel;
  if ((keyCode >= 54 && keyCode <= 56) || (keyCode >= 58 && keyCode <= 62)) return RecordingKeyAction::Ignore;
  return RecordingKeyAction::Apply;
}

}  // namespace vex::settings
