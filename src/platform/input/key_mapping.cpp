/*
 * Converts keys and modifiers between the stored macOS form and the forms X and Qt use, and gives
 * the text to show for them. Constant tables, searched from the front, do the key work:
 * kKeyPositions serves both directions between macOS codes and X keycodes and also supplies names
 * and characters, while kQtKeys covers events whose scan code leads to no key. A key event goes
 * through macKeyCodeForKeyEvent, which tries the position first and the Qt key second. Modifier
 * masks are translated bit by bit, and bits without a counterpart are dropped. No mutable state is
 * kept, so the calls need no order.
 */
#include "platform/input/key_mapping.h"

#include <QKeyEvent>

#include <array>
#include <linux/input-event-codes.h>

namespace vex::platform {
namespace {

// evdev keycodes are Linux input codes shifted by 8.
constexpr uint32_t kEvdevOffset = 8;

// One row per key, read in both directions. Each mac and each linuxCode must therefore appear only
// once: the lookups stop at the first match, and a second row with the same code would never be
// reached. Every row sets usCharacter, name or both, as string literals that nobody has to free.
struct KeyPosition {
  uint16_t mac;
  uint16_t linuxCode;
  // Null, not an empty string, marks a key that types nothing: the display functions test the
  // pointer.
  const char* usCharacter;  // what the key types on a US layout, unshifted
  const char* name;         // display name of a key that types nothing
};

// macOS virtual key code -> Linux input code of the key in the same position.
// Where Apple keyboards have a key PC keyboards lack, the PC key in its place
// is used (Help = Insert, keypad Clear = NumLock, ISO section = the 102nd key);
// the modifier keys follow the modifier convention (Command key = Ctrl).
constexpr KeyPosition kKeyPositions[] = {
    {0x00, KEY_A, "a", nullptr},          {0x01, KEY_S, "s", nullptr},
    {0x02, KEY_D, "d", nullptr},          {0x03, KEY_F, "f", nullptr},
    {0x04, KEY_H, "h", nullptr},          {0x05, KEY_G, "g", nullptr},
    {0x06, KEY_Z, "z", nullptr},          {0x07, KEY_X, "x", nullptr},
    {0x08, KEY_C, "c", nullptr},          {0x09, KEY_V, "v", nullptr},
    {0x0A, KEY_102ND, "<", nullptr},      {0x0B, KEY_B, "b", nullptr},
    {0x0C, KEY_Q, "q", nullptr},          {0x0D, KEY_W, "w", nullptr},
    {0x0E, KEY_E, "e", nullptr},          {0x0F, KEY_R, "r", nullptr},
    {0x10, KEY_Y, "y", nullptr},          {0x11, KEY_T, "t", nullptr},
    {0x12, KEY_1, "1", nullptr},          {0x13, KEY_2, "2", nullptr},
    {0x14, KEY_3, "3", nullptr},          {0x15, KEY_4, "4", nullptr},
    {0x16, KEY_6, "6", nullptr},          {0x17, KEY_5, "5", nullptr},
    {0x18, KEY_EQUAL, "=", nullptr},      {0x19, KEY_9, "9", nullptr},
    {0x1A, KEY_7, "7", nullptr},          {0x1B, KEY_MINUS, "-", nullptr},
    {0x1C, KEY_8, "8", nullptr},          {0x1D, KEY_0, "0", nullptr},
    {0x1E, KEY_RIGHTBRACE, "]", nullptr}, {0x1F, KEY_O, "o", nullptr},
    {0x20, KEY_U, "u", nullptr},          {0x21, KEY_LEFTBRACE, "[", nullptr},
    {0x22, KEY_I, "i", nullptr},          {0x23, KEY_P, "p", nullptr},
    {0x24, KEY_ENTER, nullptr, "Return"}, {0x25, KEY_L, "l", nullptr},
    {0x26, KEY_J, "j", nullptr},          {0x27, KEY_APOSTROPHE, "'", nullptr},
    {0x28, KEY_K, "k", nullptr},          {0x29, KEY_SEMICOLON, ";", nullptr},
    {0x2A, KEY_BACKSLASH, "\\", nullptr}, {0x2B, KEY_COMMA, ",", nullptr},
    {0x2C, KEY_SLASH, "/", nullptr},      {0x2D, KEY_N, "n", nullptr},
    {0x2E, KEY_M, "m", nullptr},          {0x2F, KEY_DOT, ".", nullptr},
    {0x30, KEY_TAB, nullptr, "Tab"},      {0x31, KEY_SPACE, " ", "Space"},
    {0x32, KEY_GRAVE, "`", nullptr},      {0x33, KEY_BACKSPACE, nullptr, "Backspace"},
    {0x35, KEY_ESC, nullptr, "Esc"},      {0x36, KEY_RIGHTCTRL, nullptr, "Ctrl"},
    {0x37, KEY_LEFTCTRL, nullptr, "Ctrl"}, {0x38, KEY_LEFTSHIFT, nullptr, "Shift"},
    {0x39, KEY_CAPSLOCK, nullptr, "CapsLock"}, {0x3A, KEY_LEFTALT, nullptr, "Alt"},
    {0x3B, KEY_LEFTMETA, nullptr, "Super"}, {0x3C, KEY_RIGHTSHIFT, nullptr, "Shift"},
    {0x3D, KEY_RIGHTALT, nullptr, "Alt"}, {0x3E, KEY_RIGHTMETA, nullptr, "Super"},
    {0x40, KEY_F17, nullptr, "F17"},      {0x41, KEY_KPDOT, ".", nullptr},
    {0x43, KEY_KPASTERISK, "*", nullptr}, {0x45, KEY_KPPLUS, "+", nullptr},
    {0x47, KEY_NUMLOCK, nullptr, "NumLock"}, {0x48, KEY_VOLUMEUP, nullptr, "Volume Up"},
    {0x49, KEY_VOLUMEDOWN, nullptr, "Volume Down"}, {0x4A, KEY_MUTE, nullptr, "Mute"},
    {0x4B, KEY_KPSLASH, "/", nullptr},    {0x4C, KEY_KPENTER, nullptr, "Enter"},
    {0x4E, KEY_KPMINUS, "-", nullptr},    {0x4F, KEY_F18, nullptr, "F18"},
    {0x50, KEY_F19, nullptr, "F19"},      {0x51, KEY_KPEQUAL, "=", nullptr},
    {0x52, KEY_KP0, "0", nullptr},        {0x53, KEY_KP1, "1", nullptr},
    {0x54, KEY_KP2, "2", nullptr},        {0x55, KEY_KP3, "3", nullptr},
    {0x56, KEY_KP4, "4", nullptr},        {0x57, KEY_KP5, "5", nullptr},
    {0x58, KEY_KP6, "6", nullptr},        {0x59, KEY_KP7, "7", nullptr},
    {0x5A, KEY_F20, nullptr, "F20"},      {0x5B, KEY_KP8, "8", nullptr},
    {0x5C, KEY_KP9, "9", nullptr},        {0x5D, KEY_YEN, nullptr, "Yen"},
    {0x5E, KEY_RO, nullptr, "Ro"},        {0x5F, KEY_KPJPCOMMA, ",", nullptr},
    {0x60, KEY_F5, nullptr, "F5"},        {0x61, KEY_F6, nullptr, "F6"},
    {0x62, KEY_F7, nullptr, "F7"},        {0x63, KEY_F3, nullptr, "F3"},
    {0x64, KEY_F8, nullptr, "F8"},        {0x65, KEY_F9, nullptr, "F9"},
    {0x66, KEY_HANJA, nullptr, "Eisu"},   {0x67, KEY_F11, nullptr, "F11"},
    {0x68, KEY_HANGEUL, nullptr, "Kana"}, {0x69, KEY_F13, nullptr, "F13"},
    {0x6A, KEY_F16, nullptr, "F16"},      {0x6B, KEY_F14, nullptr, "F14"},
    {0x6D, KEY_F10, nullptr, "F10"},      {0x6E, KEY_COMPOSE, nullptr, "Menu"},
    {0x6F, KEY_F12, nullptr, "F12"},      {0x71, KEY_F15, nullptr, "F15"},
    {0x72, KEY_INSERT, nullptr, "Insert"}, {0x73, KEY_HOME, nullptr, "Home"},
    {0x74, KEY_PAGEUP, nullptr, "PgUp"},  {0x75, KEY_DELETE, nullptr, "Del"},
    {0x76, KEY_F4, nullptr, "F4"},        {0x77, KEY_END, nullptr, "End"},
    {0x78, KEY_F2, nullptr, "F2"},        {0x79, KEY_PAGEDOWN, nullptr, "PgDown"},
    {0x7A, KEY_F1, nullptr, "F1"},        {0x7B, KEY_LEFT, nullptr, "Left"},
    {0x7C, KEY_RIGHT, nullptr, "Right"},  {0x7D, KEY_DOWN, nullptr, "Down"},
    {0x7E, KEY_UP, nullptr, "Up"},
};

// PC keys with no key of their own on Apple keyboards, read back as the key
// macOS gives them (Print, Scroll Lock and Pause arrive as F13 to F15).
struct ExtraKey {
  uint16_t linuxCode;
  uint16_t mac;
};
// Read only in the direction from X to macOS. Print has Linux code 99, so X keycode 107 becomes
// 0x69, but xKeycodeForMacKeyCode turns 0x69 into the keycode of F13: the way back does not end at
// Print.
constexpr ExtraKey kExtraKeys[] = {{KEY_SYSRQ, 0x69}, {KEY_SCROLLLOCK, 0x6B}, {KEY_PAUSE, 0x71}};

// Null for a code without a row, such as 0x34, so callers check before they read the row. Code
// 0x00 is a real key (A) and cannot stand for "no key".
const KeyPosition* positionForMac(uint32_t mac) {
  for (const KeyPosition& key : kKeyPositions) {
    if (key.mac == mac) return &key;
  }
  return nullptr;
}

// Several Qt keys may lead to one macOS code, because Qt reports the symbol rather than the
// position: Shift+1 on a US layout arrives as Key_Exclam and has to give 0x12 just as Key_1 does.
// The Qt key alone also cannot tell twin keys apart, so Key_Control gives the left key (0x37) and
// Key_1 the one in the main row, not the keypad's 0x53.
struct QtKey {
  int qtKey;
  uint16_t mac;
};
// Qt keys of a US keyboard, for events that carry no scan code.
constexpr QtKey kQtKeys[] = {
    {Qt::Key_A, 0x00}, {Qt::Key_S, 0x01}, {Qt::Key_D, 0x02}, {Qt::Key_F, 0x03}, {Qt::Key_H, 0x04},
    {Qt::Key_G, 0x05}, {Qt::Key_Z, 0x06}, {Qt::Key_X, 0x07}, {Qt::Key_C, 0x08}, {Qt::Key_V, 0x09},
    {Qt::Key_B, 0x0B}, {Qt::Key_Q, 0x0C}, {Qt::Key_W, 0x0D}, {Qt::Key_E, 0x0E}, {Qt::Key_R, 0x0F},
    {Qt::Key_Y, 0x10}, {Qt::Key_T, 0x11}, {Qt::Key_1, 0x12}, {Qt::Key_Exclam, 0x12}, {Qt::Key_2, 0x13},
    {Qt::Key_At, 0x13}, {Qt::Key_3, 0x14}, {Qt::Key_NumberSign, 0x14}, {Qt::Key_4, 0x15}, {Qt::Key_Dollar, 0x15},
    {Qt::Key_6, 0x16}, {Qt::Key_AsciiCircum, 0x16}, {Qt::Key_5, 0x17}, {Qt::Key_Percent, 0x17},
    {Qt::Key_Equal, 0x18}, {Qt::Key_Plus, 0x18}, {Qt::Key_9, 0x19}, {Qt::Key_ParenLeft, 0x19}, {Qt::Key_7, 0x1A},
    {Qt::Key_Ampersand, 0x1A}, {Qt::Key_Minus, 0x1B}, {Qt::Key_Underscore, 0x1B}, {Qt::Key_8, 0x1C},
    {Qt::Key_Asterisk, 0x1C}, {Qt::Key_0, 0x1D}, {Qt::Key_ParenRight, 0x1D}, {Qt::Key_BracketRight, 0x1E},
    {Qt::Key_BraceRight, 0x1E}, {Qt::Key_O, 0x1F}, {Qt::Key_U, 0x20}, {Qt::Key_BracketLeft, 0x21},
    {Qt::Key_BraceLeft, 0x21}, {Qt::Key_I, 0x22}, {Qt::Key_P, 0x23}, {Qt::Key_Return, 0x24}, {Qt::Key_L, 0x25},
    {Qt::Key_J, 0x26}, {Qt::Key_Apostrophe, 0x27}, {Qt::Key_QuoteDbl, 0x27}, {Qt::Key_K, 0x28},
    {Qt::Key_Semicolon, 0x29}, {Qt::Key_Colon, 0x29}, {Qt::Key_Backslash, 0x2A}, {Qt::Key_Bar, 0x2A},
    {Qt::Key_Comma, 0x2B}, {Qt::Key_Less, 0x2B}, {Qt::Key_Slash, 0x2C}, {Qt::Key_Question, 0x2C},
    {Qt::Key_N, 0x2D}, {Qt::Key_M, 0x2E}, {Qt::Key_Period, 0x2F}, {Qt::Key_Greater, 0x2F}, {Qt::Key_Tab, 0x30},
    {Qt::Key_Backtab, 0x30}, {Qt::Key_Space, 0x31}, {Qt::Key_QuoteLeft, 0x32}, {Qt::Key_AsciiTilde, 0x32},
    {Qt::Key_Backspace, 0x33}, {Qt::Key_Escape, 0x35}, {Qt::Key_Control, 0x37}, {Qt::Key_Shift, 0x38},
    {Qt::Key_CapsLock, 0x39}, {Qt::Key_Alt, 0x3A}, {Qt::Key_Meta, 0x3B}, {Qt::Key_Super_L, 0x3B},
    {Qt::Key_Super_R, 0x3E}, {Qt::Key_Enter, 0x4C}, {Qt::Key_NumLock, 0x47}, {Qt::Key_Insert, 0x72},
    {Qt::Key_Help, 0x72}, {Qt::Key_Home, 0x73}, {Qt::Key_PageUp, 0x74}, {Qt::Key_Delete, 0x75},
    {Qt::Key_End, 0x77}, {Qt::Key_PageDown, 0x79}, {Qt::Key_Left, 0x7B}, {Qt::Key_Right, 0x7C},
    {Qt::Key_Down, 0x7D}, {Qt::Key_Up, 0x7E}, {Qt::Key_F1, 0x7A}, {Qt::Key_F2, 0x78}, {Qt::Key_F3, 0x63},
    {Qt::Key_F4, 0x76}, {Qt::Key_F5, 0x60}, {Qt::Key_F6, 0x61}, {Qt::Key_F7, 0x62}, {Qt::Key_F8, 0x64},
    {Qt::Key_F9, 0x65}, {Qt::Key_F10, 0x6D}, {Qt::Key_F11, 0x67}, {Qt::Key_F12, 0x6F}, {Qt::Key_F13, 0x69},
    {Qt::Key_F14, 0x6B}, {Qt::Key_F15, 0x71}, {Qt::Key_F16, 0x6A}, {Qt::Key_F17, 0x40}, {Qt::Key_F18, 0x4F},
    {Qt::Key_F19, 0x50}, {Qt::Key_F20, 0x5A}, {Qt::Key_Print, 0x69}, {Qt::Key_ScrollLock, 0x6B},
    {Qt::Key_Pause, 0x71}, {Qt::Key_VolumeUp, 0x48}, {Qt::Key_VolumeDown, 0x49}, {Qt::Key_VolumeMute, 0x4A},
    {Qt::Key_Menu, 0x6E},
};

}  // namespace

// For example 0x00 finds KEY_A, Linux code 30, and gives X keycode 38. Empty when the table has no
// row for the code.
std::optional<uint32_t> xKeycodeForMacKeyCode(uint32_t macKeyCode) {
  if (const KeyPosition* key = positionForMac(macKeyCode)) return uint32_t(key->linuxCode) + kEvdevOffset;
  return std::nullopt;
}

std::optional<uint16_t> macKeyCodeForXKeycode(uint32_t xKeycode) {
  // Keycodes below the offset have no Linux code; the unsigned subtraction would wrap round to a
  // huge number.
  if (xKeycode < kEvdevOffset) return std::nullopt;
  uint32_t linuxCode = xKeycode - kEvdevOffset;
  // The first entry wins: the left modifier keys come before the right ones
  // only where both share a code, which never happens in the table.
  for (const KeyPosition& key : kKeyPositions) {
    if (key.linuxCode == linuxCode) return key.mac;
  }
  // None of these Linux codes has a row in the main table, so they are reached only after that
  // search has failed.
  for (const ExtraKey& key : kExtraKeys) {
    if (key.linuxCode == linuxCode) return key.mac;
  }
  return std::nullopt;
}

// Caps Lock (0x400) has no branch and is dropped, as is any other bit. For example 0x1200 (Control
// and Shift) gives Mod4 and Shift, 0x40 | 0x01 = 0x41.
uint32_t xModifiersForCarbon(uint32_t carbon) {
  uint32_t x = 0;
  if (carbon & kCarbonCommand) x |= kXControlMask;
  if (carbon & kCarbonShift) x |= kXShiftMask;
  if (carbon & kCarbonOption) x |= kXMod1Mask;
  if (carbon & kCarbonControl) x |= kXMod4Mask;
  return x;
}

// Lock and NumLock are left out, so a shortcut gives the same mask whether or not they are on: X
// state 0x14 (Ctrl with NumLock) gives 0x100, just as 0x04 does.
uint32_t carbonModifiersForX(uint32_t x) {
  uint32_t carbon = 0;
  if (x & kXControlMask) carbon |= kCarbonCommand;
  if (x & kXShiftMask) carbon |= kCarbonShift;
  if (x & kXMod1Mask) carbon |= kCarbonOption;
  if (x & kXMod4Mask) carbon |= kCarbonControl;
  return carbon;
}

Qt::KeyboardModifiers qtModifiersForCarbon(uint32_t carbon) {
  Qt::KeyboardModifiers qt;
  if (carbon & kCarbonCommand) qt |= Qt::ControlModifier;
  if (carbon & kCarbonShift) qt |= Qt::ShiftModifier;
  if (carbon & kCarbonOption) qt |= Qt::AltModifier;
  if (carbon & kCarbonControl) qt |= Qt::MetaModifier;
  return qt;
}

// Undoes qtModifiersForCarbon for the four shortcut modifiers. Other Qt flags, such as
// KeypadModifier, are dropped.
uint32_t carbonModifiersForQt(Qt::KeyboardModifiers qt) {
  uint32_t carbon = 0;
  if (qt & Qt::ControlModifier) carbon |= kCarbonCommand;
  if (qt & Qt::ShiftModifier) carbon |= kCarbonShift;
  if (qt & Qt::AltModifier) carbon |= kCarbonOption;
  if (qt & Qt::MetaModifier) carbon |= kCarbonControl;
  return carbon;
}

std::optional<uint16_t> macKeyCodeForQtKey(int qtKey) {
  for (const QtKey& key : kQtKeys) {
    if (key.qtKey == qtKey) return key.mac;
  }
  return std::nullopt;
}

// The position wins over the symbol: on a French layout the key at X keycode 24 reports Key_A, yet
// the result is 0x0C, the position of Q on a US keyboard. With scan code 0 the same event would
// give 0x00.
std::optional<uint16_t> macKeyCodeForKeyEvent(uint32_t nativeScanCode, int qtKey) {
  if (nativeScanCode != 0) {
    // Tests whether a code was found, not its value, so 0x00 (the A key) counts as a result. A
    // scan code that no table knows falls through to the Qt key as well.
    if (auto mac = macKeyCodeForXKeycode(nativeScanCode)) return mac;
  }
  return macKeyCodeForQtKey(qtKey);
}

std::optional<uint16_t> macKeyCodeForKeyEvent(const QKeyEvent& event) {
  return macKeyCodeForKeyEvent(event.nativeScanCode(), event.key());
}

// The order of the tests is the order shown, and it differs from the order of the bits in the
// mask. Caps Lock gets no name.
QStringList modifierDisplayNames(uint32_t carbon) {
  QStringList names;
  if (carbon & kCarbonControl) names << QStringLiteral("Super");
  if (carbon & kCarbonCommand) names << QStringLiteral("Ctrl");
  if (carbon & kCarbonOption) names << QStringLiteral("Alt");
  if (carbon & kCarbonShift) names << QStringLiteral("Shift");
  return names;
}

QString modifierDisplayPrefix(uint32_t carbon) {
  QStringList names = modifierDisplayNames(carbon);
  // With no modifiers the result must stay empty, since the closing "+" would otherwise stand
  // alone. 0x900 gives "Ctrl+Alt+", ready for the key's own name to follow.
  return names.isEmpty() ? QString() : names.join(QLatin1Char('+')) + QLatin1Char('+');
}

QString specialKeyDisplayName(uint32_t macKeyCode) {
  const KeyPosition* key = positionForMac(macKeyCode);
  // A key with a character gives nothing here even when its row has a name, as the row for Space
  // does. For a key in the table, exactly one of this function and usKeyCharacterForMacKeyCode
  // returns text; for an unknown code neither does.
  if (!key || key->usCharacter || !key->name) return QString();
  return QString::fromLatin1(key->name);
}

// The character does not identify the key: 0x12 in the main row and 0x53 on the keypad both give
// "1". UsKeyboardLayout falls back on this when it has no compiled US keymap.
QString usKeyCharacterForMacKeyCode(uint32_t macKeyCode) {
  const KeyPosition* key = positionForMac(macKeyCode);
  if (!key || !key->usCharacter) return QString();
  return QString::fromLatin1(key->usCharacter);
}

}  // namespace vex::platform
