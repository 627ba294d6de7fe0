#pragma once
// Every keyboard shortcut the user can change lives in a numbered slot stored in
// the user defaults: 15 global hot keys and 5 shortcuts that act only inside a
// capture window. Stored values keep the historical virtual key codes and the
// Carbon modifier masks, so settings written by any version read back the same.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vex::app {

enum class HotkeySlot : int {
  Region = 0,
  Irregular = 1,
  Long = 2,
  Fixed = 3,
  Clipboard = 4,
  History = 5,
  Gif = 6,
  Delay = 7,
  Whiteboard = 8,
  ScaleRuler = 9,
  Caliper = 10,
  AngleMeasure = 11,
  PinGroupSelect = 12,
  PinGroupNext = 13,
  PinGroupToggle = 14,
};
inline constexpr int kHotkeySlotCount = 15;

enum class InAppShortcutSlot : int {
  AnnotationUndo = 0,
  AnnotationRedo = 1,
  AnnotationDelete = 2,
  AnnotationSave = 3,
  AnnotationCopy = 4,
};
inline constexpr int kInAppShortcutSlotCount = 5;

// Carbon modifier masks as stored. On Linux: Command = Ctrl, Control = Super,
// Option = Alt, Shift = Shift.
inline constexpr uint32_t kCarbonCommandMask = 0x100;
inline constexpr uint32_t kCarbonShiftMask = 0x200;
inline constexpr uint32_t kCarbonOptionMask = 0x800;
inline constexpr uint32_t kCarbonControlMask = 0x1000;
inline constexpr uint32_t kCarbonModifierMasks =
    kCarbonCommandMask | kCarbonShiftMask | kCarbonOptionMask | kCarbonControlMask;

// Key codes named by the rules below.
inline constexpr uint32_t kKeyCodeV = 9;
inline constexpr uint32_t kKeyCodeDelete = 51;

constexpr uint32_t fourCharCode(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
// Signatures of hot-key registrations: the global slots, the settings window's
// trial registration of a shortcut being recorded, and the Esc key that ends a
// scrolling capture.
inline constexpr uint32_t kHotkeySignature = fourCharCode("VXMR");
inline constexpr uint32_t kHotkeyValidationSignature = fourCharCode("VXTK");
inline constexpr uint32_t kHotkeyValidationId = 1001;
inline constexpr uint32_t kLongCaptureEscSignature = fourCharCode("VXLE");
inline constexpr uint32_t kLongCaptureEscId = 1;  // 2 and 3: its copy and save keys

// The hot-key identifier of a global slot (not the slot index plus one).
uint32_t hotkeyIdentifierForSlot(int slot);
// The slot registered under an identifier, when one is.
std::optional<int> hotkeySlotForIdentifier(uint32_t hotkeyId);

// "Hotkey", "IrregularHotkey", ... and "AnnotationUndo", ...
const char* hotkeySlotPrefix(int slot);
const char* inAppShortcutPrefix(int slot);
// Chinese titles: 15 global slots, then 5 in-app slots (shown through localizedText).
const std::array<const char*, 20>& shortcutTitleTable();
const char* hotkeySlotTitle(int slot);
const char* inAppShortcutTitle(int slot);

// The 40 defaults: 5 in-app key codes, 15 global key codes, 15 global masks,
// 5 in-app masks, each group in slot order.
const std::array<int32_t, 40>& shortcutDefaultTable();
int32_t defaultHotkeyKeyCode(int slot);
int32_t defaultHotkeyModifiers(int slot);
int32_t defaultInAppShortcutKeyCode(int slot);
int32_t defaultInAppShortcutModifiers(int slot);

// User-defaults key names of a slot prefix.
// The ranges a stored key code (a virtual key code, 7 bits) and a stored
// modifier mask (16 bits) can have.
inline constexpr int64_t kLargestStoredKeyCode = 0x7F;
inline constexpr int64_t kLargestStoredModifiers = 0xFFFF;

std::string keyCodeKey(const std::string& prefix);
std::string modifiersKey(const std::string& prefix);
std::string enabledKey(const std::string& prefix);

// Where the slot keys live. The application uses the user defaults; tests use a
// map. A value of the wrong type reads as not stored.
class ShortcutSettingsStore {
 public:
  virtual ~ShortcutSettingsStore() = default;
  virtual std::optional<int64_t> storedInteger(const std::string& key) const = 0;
  virtual std::optional<bool> storedBool(const std::string& key) const = 0;
  virtual bool hasStoredValue(const std::string& key) const = 0;
  virtual void setInteger(const std::string& key, int64_t value) = 0;
  virtual void setBool(const std::string& key, bool value) = 0;
  virtual void removeValue(const std::string& key) = 0;
  virtual void synchronize() {}
};

// Slot accessors; every reader of a slot goes through them.
bool hotkeySlotEnabled(const ShortcutSettingsStore& store, int slot);
uint32_t hotkeySlotKeyCode(const ShortcutSettingsStore& store, int slot);
uint32_t hotkeySlotModifiers(const ShortcutSettingsStore& store, int slot);
bool inAppShortcutEnabled(const ShortcutSettingsStore& store, int slot);
uint32_t inAppShortcutKeyCode(const ShortcutSettingsStore& store, int slot);
uint32_t inAppShortcutModifiers(const ShortcutSettingsStore& store, int slot);

// Launch-time repair of the in-app slots: the Delete slot is fixed (its stored
// keys are removed), and an enabled slot is switched off when it is Ctrl+V, or
// repeats an earlier enabled in-app slot or an enabled global slot. Answers
// whether anything changed (the store is synchronised then).
bool cleanUpInAppShortcuts(ShortcutSettingsStore& store);

// The display text of a shortcut with Linux key names ("Super+Shift+A",
// "Ctrl+Z"). keyCharacter is what the key types on the current layout (empty
// when nothing); keys that type nothing visible get their name ("Esc", "F5"),
// else "Key <code>".
std::string shortcutDisplayStringForCharacter(uint32_t keyCode, uint32_t carbonModifiers,
                                              const std::string& keyCharacter);
// Only the modifier part, each name followed by "+", in display order.
std::string modifierDisplayPrefix(uint32_t carbonModifiers);
// The name of a key that types no visible character, when it has one.
std::optional<std::string> namedKeyForKeyCode(uint32_t keyCode);

}  // namespace vex::app
