/*
 * Answers what each shortcut slot is called, which keys it holds and whether it is on, from
 * constant tables indexed by slot plus a settings store the caller passes in. A reader checks the
 * slot's range, builds the store key from the slot's prefix, and falls back to the default table
 * when nothing usable is stored. The launch-time cleanup reads through those same accessors, so it
 * judges the values the rest of the program sees. Display text is built separately, from a key
 * code and mask alone.
 */
#include "app/hotkeys/shortcut_slots.h"

#include <cctype>

namespace vex::app {

namespace {

// The prefix leads to the stored settings, the identifier to the registration. No row uses
// identifier 0, which leaves it free to mean "no such slot".
struct GlobalSlotRow {
  const char* prefix;
  uint32_t hotkeyId;
};

// Slot order is the order of the settings page; the identifiers are the ones
// registrations have always used, which is why GIF (slot 6) is 5 and pin is 6.
constexpr std::array<GlobalSlotRow, kHotkeySlotCount> kGlobalSlots = {{
    {"Hotkey", 1},
    {"IrregularHotkey", 2},
    {"LongHotkey", 3},
    {"FixedHotkey", 4},
    {"ClipboardHotkey", 6},
    {"HistoryHotkey", 7},
    {"GifHotkey", 5},
    {"DelayHotkey", 8},
    {"WhiteboardHotkey", 9},
    {"ScaleRulerHotkey", 10},
    {"CaliperHotkey", 11},
    {"AngleMeasureHotkey", 12},
    {"PinGroupSelectHotkey", 13},
    {"PinGroupNextHotkey", 14},
    {"PinGroupToggleHotkey", 15},
}};

// Must follow InAppShortcutSlot: index 2 has to stay the Delete prefix, because the fixed-slot
// rule goes by index.
constexpr std::array<const char*, kInAppShortcutSlotCount> kInAppPrefixes = {
    "AnnotationUndo", "AnnotationRedo", "AnnotationDelete", "AnnotationSave", "AnnotationCopy"};

constexpr std::array<const char*, 20> kTitles = {
    "框选截图", "异型截图", "长截图", "固定形状", "贴图", "历史记录", "GIF 截图",
    "延时截图", "白板", "比例尺", "角尺", "角度测量", "选择贴图组", "下一贴图组",
    "当前贴图组显隐", "撤销", "重做", "删除", "保存", "复制"};

constexpr std::array<int32_t, 40> kDefaults = {
    // in-app key codes
    6, 6, 51, 1, 8,
    // global key codes
    0, 16, 37, 3, 9, 4, 5, 2, 13, 15, 8, 46, 7, 45, 4,
    // global modifier masks; a bare Alt+letter is the menu mnemonic of every
    // Linux application, so the keys that would have had Option alone take
    // Super+Alt. A stored mask is read as stored.
    0x1200, 0x1800, 0x1800, 0x1800, 0x1200, 0x1200, 0x1800, 0x1800, 0x1800, 0x1800, 0x1800, 0x1800,
    0x1200, 0x1000, 0x1000,
    // in-app modifier masks
    0x100, 0x300, 0, 0x100, 0x100};

// Each base is the previous one plus its group's size: 0, 0+5, 5+15, 20+15. Pin (slot 4) reads
// entries 9 and 24, key code 9 with 0x1200, which is Super+Shift+V. A new slot moves every base
// after its group.
constexpr int kInAppKeyCodeBase = 0;
constexpr int kGlobalKeyCodeBase = 5;
constexpr int kGlobalModifiersBase = 20;
constexpr int kInAppModifiersBase = 35;

constexpr int kDeleteSlot = static_cast<int>(InAppShortcutSlot::AnnotationDelete);

bool validGlobal(int slot) { return slot >= 0 && slot < kHotkeySlotCount; }
bool validInApp(int slot) { return slot >= 0 && slot < kInAppShortcutSlotCount; }

// A stored value outside its range (a damaged or hand-edited file: -1, a
// number past 32 bits) reads as not stored, so the slot keeps its default.
uint32_t storedOr(const ShortcutSettingsStore& store, const std::string& key, int32_t fallback, int64_t largest) {
  const auto value = store.storedInteger(key);
  // The range is checked on the 64-bit value, before narrowing: 0x100000009 would otherwise turn
  // into a plausible 9.
  if (!value || *value < 0 || *value > largest) return static_cast<uint32_t>(fallback);
  return static_cast<uint32_t>(*value);
}

uint32_t storedKeyCodeOr(const ShortcutSettingsStore& store, const std::string& key, int32_t fallback) {
  return storedOr(store, key, fallback, kLargestStoredKeyCode);
}

uint32_t storedModifiersOr(const ShortcutSettingsStore& store, const std::string& key, int32_t fallback) {
  return storedOr(store, key, fallback, kLargestStoredModifiers);
}

// Starts disabled, so a record that was never filled in cannot match any shortcut.
struct SlotRecord {
  uint32_t keyCode = 0;
  uint32_t modifiers = 0;
  bool enabled = false;
};

}  // namespace

uint32_t hotkeyIdentifierForSlot(int slot) {
  return validGlobal(slot) ? kGlobalSlots[slot].hotkeyId : 0;
}

// The inverse of hotkeyIdentifierForSlot: identifier 5 gives slot 6, identifier 6 gives slot 4.
// Identifiers are unique in the table, so the first match is the only one.
std::optional<int> hotkeySlotForIdentifier(uint32_t hotkeyId) {
  for (int slot = 0; slot < kHotkeySlotCount; ++slot) {
    if (kGlobalSlots[slot].hotkeyId == hotkeyId) return slot;
  }
  return std::nullopt;
}

const char* hotkeySlotPrefix(int slot) { return validGlobal(slot) ? kGlobalSlots[slot].prefix : ""; }
const char* inAppShortcutPrefix(int slot) { return validInApp(slot) ? kInAppPrefixes[slot] : ""; }

const std::array<const char*, 20>& shortcutTitleTable() { return kTitles; }
const char* hotkeySlotTitle(int slot) { return validGlobal(slot) ? kTitles[slot] : ""; }
const char* inAppShortcutTitle(int slot) {
  // In-app titles follow the 15 global ones: slot 2 reads entry 17.
  return validInApp(slot) ? kTitles[kHotkeySlotCount + slot] : "";
}

const std::array<int32_t, 40>& shortcutDefaultTable() { return kDefaults; }
// 0 also answers a slot out of range, yet it is the region slot's real default, so a caller cannot
// tell a bad slot by it.
int32_t defaultHotkeyKeyCode(int slot) { return validGlobal(slot) ? kDefaults[kGlobalKeyCodeBase + slot] : 0; }
int32_t defaultHotkeyModifiers(int slot) {
  return validGlobal(slot) ? kDefaults[kGlobalModifiersBase + slot] : 0;
}
int32_t defaultInAppShortcutKeyCode(int slot) {
  return validInApp(slot) ? kDefaults[kInAppKeyCodeBase + slot] : 0;
}
int32_t defaultInAppShortcutModifiers(int slot) {
  return validInApp(slot) ? kDefaults[kInAppModifiersBase + slot] : 0;
}

// These suffixes are part of the saved settings; changing one would make existing values read as
// not stored.
std::string keyCodeKey(const std::string& prefix) { return prefix + "_KeyCode"; }
std::string modifiersKey(const std::string& prefix) { return prefix + "_Modifiers"; }
std::string enabledKey(const std::string& prefix) { return prefix + "_Enabled"; }

bool hotkeySlotEnabled(const ShortcutSettingsStore& store, int slot) {
  if (!validGlobal(slot)) return false;
  // A slot with no stored flag is on; only a stored false switches it off.
  return store.storedBool(enabledKey(kGlobalSlots[slot].prefix)).value_or(true);
}

uint32_t hotkeySlotKeyCode(const ShortcutSettingsStore& store, int slot) {
  if (!validGlobal(slot)) return 0;
  // Key code and mask fall back separately: a stored code of 200 for pin reads as 9, while a valid
  // stored mask beside it still counts.
  return storedKeyCodeOr(store, keyCodeKey(kGlobalSlots[slot].prefix), defaultHotkeyKeyCode(slot));
}

uint32_t hotkeySlotModifiers(const ShortcutSettingsStore& store, int slot) {
  if (!validGlobal(slot)) return 0;
  return storedModifiersOr(store, modifiersKey(kGlobalSlots[slot].prefix), defaultHotkeyModifiers(slot));
}

bool inAppShortcutEnabled(const ShortcutSettingsStore& store, int slot) {
  if (!validInApp(slot)) return false;
  // Decided before the store is asked, so a leftover flag cannot switch Delete off.
  if (slot == kDeleteSlot) return true;
  return store.storedBool(enabledKey(kInAppPrefixes[slot])).value_or(true);
}

uint32_t inAppShortcutKeyCode(const ShortcutSettingsStore& store, int slot) {
  if (!validInApp(slot)) return 0;
  if (slot == kDeleteSlot) return kKeyCodeDelete;
  return storedKeyCodeOr(store, keyCodeKey(kInAppPrefixes[slot]), defaultInAppShortcutKeyCode(slot));
}

uint32_t inAppShortcutModifiers(const ShortcutSettingsStore& store, int slot) {
  if (!validInApp(slot)) return 0;
  if (slot == kDeleteSlot) return 0;
  return storedModifiersOr(store, modifiersKey(kInAppPrefixes[slot]), defaultInAppShortcutModifiers(slot));
}

bool cleanUpInAppShortcuts(ShortcutSettingsStore& store) {
  // Effective values, defaults included. The loop below writes only in-app keys, so this snapshot
  // stays true throughout.
  std::array<SlotRecord, kHotkeySlotCount> global;
  for (int slot = 0; slot < kHotkeySlotCount; ++slot) {
    global[slot] = {hotkeySlotKeyCode(store, slot), hotkeySlotModifiers(store, slot),
                    hotkeySlotEnabled(store, slot)};
  }

  bool changed = false;
  std::array<SlotRecord, kInAppShortcutSlotCount> records;
  for (int slot = 0; slot < kInAppShortcutSlotCount; ++slot) {
    const std::string prefix = kInAppPrefixes[slot];
    if (slot == kDeleteSlot) {
      for (const std::string& key : {keyCodeKey(prefix), modifiersKey(prefix), enabledKey(prefix)}) {
        // Only a key that exists counts as a change, so a repeated run finds nothing to do and
        // skips the synchronise.
        if (store.hasStoredValue(key)) {
          store.removeValue(key);
          changed = true;
        }
      }
      // The fixed combination is still recorded, so Save or Copy set to a bare 51 loses to it.
      records[slot] = {kKeyCodeDelete, 0, true};
      continue;
    }
    if (!inAppShortcutEnabled(store, slot)) continue;  // keeps an empty record

    const uint32_t keyCode = inAppShortcutKeyCode(store, slot);
    const uint32_t modifiers = inAppShortcutModifiers(store, slot);
    // The mask must match exactly: Ctrl+Shift+V (0x300) is allowed.
    bool conflict = keyCode == kKeyCodeV && modifiers == kCarbonCommandMask;
    if (!conflict && keyCode != 0) {
      // Earlier slots win: with Undo at 6/0x100, a Redo stored as 6/0x100 is the one switched off.
      for (int earlier = 0; earlier < slot && !conflict; ++earlier) {
        const SlotRecord& r = records[earlier];
        conflict = r.enabled && r.keyCode == keyCode && r.modifiers == modifiers;
      }
      for (const SlotRecord& r : global) {
        if (conflict) break;
        conflict = r.enabled && r.keyCode == keyCode && r.modifiers == modifiers;
      }
    }
    if (conflict) {
      // Only the flag is written; the recorded key and mask stay stored.
      store.setBool(enabledKey(prefix), false);
      changed = true;
      continue;
    }
    records[slot] = {keyCode, modifiers, true};
  }
  if (changed) store.synchronize();
  return changed;
}

std::optional<std::string> namedKeyForKeyCode(uint32_t keyCode) {
  struct Named {
    uint32_t code;
    const char* name;
  };
  // Codes 36 and 76 share a name, so a name cannot be turned back into a code. Code 51, the fixed
  // Delete slot's key, shows as "Backspace"; "Delete" is 117.
  static constexpr Named kNames[] = {
      {36, "Enter"},     {48, "Tab"},      {49, "Space"},     {51, "Backspace"},  {53, "Esc"},
      {76, "Enter"},     {71, "Clear"},    {114, "Insert"},     {115, "Home"},      {116, "PgUp"},
      {117, "Delete"},      {119, "End"},     {121, "PgDown"},   {123, "Left"},      {124, "Right"},
      {125, "Down"},     {126, "Up"},      {122, "F1"},       {120, "F2"},        {99, "F3"},
      {118, "F4"},       {96, "F5"},       {97, "F6"},        {98, "F7"},         {100, "F8"},
      {101, "F9"},       {109, "F10"},     {103, "F11"},      {111, "F12"},       {105, "F13"},
      {107, "F14"},      {113, "F15"},     {106, "F16"},      {64, "F17"},        {79, "F18"},
      {80, "F19"},       {90, "F20"},
  };
  for (const Named& n : kNames) {
    if (n.code == keyCode) return std::string(n.name);
  }
  return std::nullopt;
}

std::string modifierDisplayPrefix(uint32_t carbonModifiers) {
  // Linux order: Super first, Shift last ("Super+Shift+A", "Ctrl+Shift+Z").
  std::string text;
  // 0x1200 gives "Super+Shift+"; other bits are ignored, and a mask of 0 gives an empty text.
  if (carbonModifiers & kCarbonControlMask) text += "Super+";
  if (carbonModifiers & kCarbonCommandMask) text += "Ctrl+";
  if (carbonModifiers & kCarbonOptionMask) text += "Alt+";
  if (carbonModifiers & kCarbonShiftMask) text += "Shift+";
  return text;
}

std::string shortcutDisplayStringForCharacter(uint32_t keyCode, uint32_t carbonModifiers,
                                              const std::string& keyCharacter) {
  std::string key;
  // The name goes first, since keys such as Space or Tab may type a character that would show as
  // nothing.
  if (auto named = namedKeyForKeyCode(keyCode)) {
    key = *named;
  } else {
    bool visible = false;
    for (unsigned char c : keyCharacter) {
      // Bytes from 0x80 up belong to UTF-8 characters and count as visible; control characters,
      // space and 0x7f do not.
      if (c >= 0x80 || (c > 0x20 && c != 0x7f)) visible = true;
    }
    if (visible) {
      // Only ASCII is raised, because changing single bytes of a UTF-8 sequence would corrupt it:
      // "z" becomes "Z", "é" stays.
      for (unsigned char c : keyCharacter) key += static_cast<char>(c < 0x80 ? std::toupper(c) : c);
    } else {
      // Code 10 with no character gives "Key 10".
      key = "Key " + std::to_string(keyCode);
    }
  }
  return modifierDisplayPrefix(carbonModifiers) + key;
}

}  // namespace vex::app
