#pragma once
// Stored shortcuts keep macOS virtual key codes and Carbon modifier masks.
// Key codes name key positions: one fixed table maps them to X keycodes of
// the evdev keymap (X keycode = Linux input code + 8); the display backend's
// `KeyboardLayout` gives the character that key types in the current layout.
//
// Modifiers follow Qt's cross-platform convention:
//   Command 0x100 = Ctrl, Shift 0x200 = Shift, Option 0x800 = Alt,
//   Control 0x1000 = Super (Qt calls it Meta; shown as "Super", never "Meta").
// The modifier keys themselves map the same way (the Command key is Ctrl).

#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace vex::platform {

// Carbon modifier masks.
inline constexpr uint32_t kCarbonCommand = 0x100;
inline constexpr uint32_t kCarbonShift = 0x200;
inline constexpr uint32_t kCarbonCapsLock = 0x400;
inline constexpr uint32_t kCarbonOption = 0x800;
inline constexpr uint32_t kCarbonControl = 0x1000;
inline constexpr uint32_t kCarbonShortcutModifiers = kCarbonCommand | kCarbonShift | kCarbonOption | kCarbonControl;

// X core modifier masks (the values of X.h, kept here so callers need no X header).
inline constexpr uint32_t kXShiftMask = 1u << 0;
inline constexpr uint32_t kXLockMask = 1u << 1;
inline constexpr uint32_t kXControlMask = 1u << 2;
inline constexpr uint32_t kXMod1Mask = 1u << 3;  // Alt
inline constexpr uint32_t kXMod2Mask = 1u << 4;  // NumLock
inline constexpr uint32_t kXMod4Mask = 1u << 6;  // Super

// A few macOS virtual key codes other code names.
inline constexpr uint16_t kVK_ANSI_A = 0x00;
inline constexpr uint16_t kVK_ANSI_V = 0x09;
inline constexpr uint16_t kVK_ANSI_Z = 0x06;
inline constexpr uint16_t kVK_Return = 0x24;
inline constexpr uint16_t kVK_Tab = 0x30;
inline constexpr uint16_t kVK_Space = 0x31;
inline constexpr uint16_t kVK_Delete = 0x33;  // Backspace
inline constexpr uint16_t kVK_Escape = 0x35;
inline constexpr uint16_t kVK_ANSI_KeypadEnter = 0x4C;
inline constexpr uint16_t kVK_ForwardDelete = 0x75;
inline constexpr uint16_t kVK_LeftArrow = 0x7B;
inline constexpr uint16_t kVK_RightArrow = 0x7C;
inline constexpr uint16_t kVK_DownArrow = 0x7D;
inline constexpr uint16_t kVK_UpArrow = 0x7E;

// Key positions.
std::optional<uint32_t> xKeycodeForMacKeyCode(uint32_t macKeyCode);
std::optional<uint16_t> macKeyCodeForXKeycode(uint32_t xKeycode);

// Modifier masks.
uint32_t xModifiersForCarbon(uint32_t carbonMask);
uint32_t carbonModifiersForX(uint32_t xMask);
Qt::KeyboardModifiers qtModifiersForCarbon(uint32_t carbonMask);
uint32_t carbonModifiersForQt(Qt::KeyboardModifiers modifiers);

// The macOS key code of a Qt key event: by the event's native scan code (the X
// keycode on X11), else (events without one, as on the offscreen platform) by
// its Qt key on a US keyboard.
std::optional<uint16_t> macKeyCodeForKeyEvent(const QKeyEvent& event);
std::optional<uint16_t> macKeyCodeForKeyEvent(uint32_t nativeScanCode, int qtKey);
std::optional<uint16_t> macKeyCodeForQtKey(int qtKey);

// Linux names of the modifiers in a Carbon mask, in the order
// Super, Ctrl, Alt, Shift ({"Super", "Shift"} for 0x1200).
QStringList modifierDisplayNames(uint32_t carbonMask);
// The names joined with "+" and a trailing "+" ("Super+Shift+"; empty for none).
QString modifierDisplayPrefix(uint32_t carbonMask);
// The name of a key that types no character (F1, arrows, Return...), for
// display; empty for keys that type something or are unknown.
QString specialKeyDisplayName(uint32_t macKeyCode);

// The lower-case character the key types with no modifiers on the US layout,
// from the built-in table (the user's own layout: `KeyboardLayout`).
QString usKeyCharacterForMacKeyCode(uint32_t macKeyCode);

}  // namespace vex::platform
