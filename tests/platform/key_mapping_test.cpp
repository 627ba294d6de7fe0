#include "platform/input/key_mapping.h"

#include "platform/backend/display_backend.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <cstdlib>
#include <set>

namespace key_mapping_test {

using namespace vex::platform;

TEST(KeyMapping, MacKeyCodesMapToEvdevKeycodesByPosition) {
  struct Case {
    uint32_t mac;
    uint32_t x;
  };
  const Case cases[] = {
      {0x00, 38},   // A
      {0x01, 39},   // S
      {0x06, 52},   // Z
      {0x09, 55},   // V
      {0x10, 29},   // Y
      {0x12, 10},   // 1
      {0x1D, 19},   // 0
      {0x0A, 94},   // ISO section = the 102nd key
      {0x24, 36},   // Return
      {0x30, 23},   // Tab
      {0x31, 65},   // Space
      {0x33, 22},   // Delete = Backspace
      {0x35, 9},    // Escape
      {0x37, 37},   // Command key = left Ctrl
      {0x3B, 133},  // Control key = left Super
      {0x3A, 64},   // Option = left Alt
      {0x4C, 104},  // keypad Enter
      {0x52, 90},   // keypad 0
      {0x47, 77},   // keypad Clear = NumLock
      {0x72, 118},  // Help = Insert
      {0x75, 119},  // forward Delete
      {0x7A, 67},   // F1
      {0x6F, 96},   // F12
      {0x69, 191},  // F13
      {0x5A, 198},  // F20
      {0x73, 110},  // Home
      {0x7B, 113},  // Left
      {0x7C, 114},  // Right
      {0x7D, 116},  // Down
      {0x7E, 111},  // Up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xKeycodeForMacKeyCode(c.mac), std::optional<uint32_t>(c.x)) << std::hex << c.mac;
    EXPECT_EQ(macKeyCodeForXKeycode(c.x), std::optional<uint16_t>(c.mac)) << c.x;
  }
  // Codes with no key, the Fn key, and out-of-range values.
  for (uint32_t mac : {0x34u, 0x3Fu, 0x42u, 0x44u, 0x46u, 0x4Du, 0x6Cu, 0x70u, 0x7Fu, 0xFFFFu}) {
    EXPECT_FALSE(xKeycodeForMacKeyCode(mac).has_value()) << std::hex << mac;
  }
  EXPECT_FALSE(macKeyCodeForXKeycode(0).has_value());
  EXPECT_FALSE(macKeyCodeForXKeycode(7).has_value());
  // Print, Scroll Lock and Pause read back as F13 to F15.
  EXPECT_EQ(macKeyCodeForXKeycode(107), std::optional<uint16_t>(0x69));
  EXPECT_EQ(macKeyCodeForXKeycode(78), std::optional<uint16_t>(0x6B));
  EXPECT_EQ(macKeyCodeForXKeycode(127), std::optional<uint16_t>(0x71));
}

TEST(KeyMapping, EveryMappedKeyIsOneToOne) {
  std::set<uint32_t> seen;
  int mapped = 0;
  for (uint32_t mac = 0; mac < 0x80; ++mac) {
    auto x = xKeycodeForMacKeyCode(mac);
    if (!x) continue;
    ++mapped;
    EXPECT_TRUE(seen.insert(*x).second) << "X keycode used twice: " << *x;
    EXPECT_EQ(macKeyCodeForXKeycode(*x), std::optional<uint16_t>(uint16_t(mac))) << std::hex << mac;
  }
  EXPECT_GE(mapped, 110);
}

TEST(KeyMapping, ModifierMasksFollowTheCrossPlatformConvention) {
  struct Case {
    uint32_t carbon;
    uint32_t x;
    Qt::KeyboardModifiers qt;
    const char* names;
  };
  const Case cases[] = {
      {0, 0, Qt::NoModifier, ""},
      {0x100, kXControlMask, Qt::ControlModifier, "Ctrl+"},
      {0x200, kXShiftMask, Qt::ShiftModifier, "Shift+"},
      {0x800, kXMod1Mask, Qt::AltModifier, "Alt+"},
      {0x1000, kXMod4Mask, Qt::MetaModifier, "Super+"},
      {0x1200, kXMod4Mask | kXShiftMask, Qt::MetaModifier | Qt::ShiftModifier, "Super+Shift+"},
      {0x300, kXControlMask | kXShiftMask, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+"},
      {0x1B00, kXMod4Mask | kXControlMask | kXMod1Mask | kXShiftMask,
       Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "Super+Ctrl+Alt+Shift+"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xModifiersForCarbon(c.carbon), c.x) << std::hex << c.carbon;
    EXPECT_EQ(carbonModifiersForX(c.x), c.carbon) << std::hex << c.carbon;
    EXPECT_EQ(qtModifiersForCarbon(c.carbon), c.qt) << std::hex << c.carbon;
    EXPECT_EQ(carbonModifiersForQt(c.qt), c.carbon) << std::hex << c.carbon;
    EXPECT_EQ(modifierDisplayPrefix(c.carbon).toStdString(), c.names);
  }
  // Bits that are no shortcut modifier are dropped; lock masks are ignored.
  EXPECT_EQ(xModifiersForCarbon(0x400 | 0x100), kXControlMask);
  EXPECT_EQ(carbonModifiersForX(kXLockMask | kXMod2Mask | kXShiftMask), 0x200u);
  EXPECT_EQ(carbonModifiersForQt(Qt::KeypadModifier | Qt::AltModifier), 0x800u);
  EXPECT_FALSE(modifierDisplayNames(0x1B00).contains("Meta"));
}

TEST(KeyMapping, QtKeyEventsMapBackToMacKeyCodes) {
  // With a native scan code the key position decides, whatever the layout
  // made of it (a German keyboard's Z key sits where a US Y is).
  QKeyEvent german(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, 29, 0, 0);
  EXPECT_EQ(macKeyCodeForKeyEvent(german), std::optional<uint16_t>(0x10));
  // Without one (offscreen, synthesised events) the US key decides.
  struct Case {
    int qtKey;
    std::optional<uint16_t> mac;
  };
  const Case cases[] = {
      {Qt::Key_A, 0x00},      {Qt::Key_Z, 0x06},       {Qt::Key_Delete, 0x75},  {Qt::Key_Backspace, 0x33},
      {Qt::Key_Return, 0x24}, {Qt::Key_Enter, 0x4C},   {Qt::Key_Escape, 0x35},  {Qt::Key_F1, 0x7A},
      {Qt::Key_Up, 0x7E},     {Qt::Key_Exclam, 0x12},  {Qt::Key_Space, 0x31},   {Qt::Key_unknown, std::nullopt},
  };
  for (const Case& c : cases) {
    QKeyEvent event(QEvent::KeyPress, c.qtKey, Qt::NoModifier);
    EXPECT_EQ(macKeyCodeForKeyEvent(event), c.mac) << c.qtKey;
  }
  // An unknown scan code falls back to the Qt key.
  EXPECT_EQ(macKeyCodeForKeyEvent(255, Qt::Key_S), std::optional<uint16_t>(0x01));
}

TEST(KeyMapping, WithoutADisplayKeysTypeWhatTheyTypeOnAUsLayout) {
  unsetenv("DISPLAY");
  const KeyboardLayout& usLayout = displayBackend().keyboardLayout();
  struct Case {
    uint32_t mac;
    const char* character;
  };
  const Case cases[] = {
      {0x00, "a"}, {0x10, "y"}, {0x12, "1"}, {0x18, "="}, {0x27, "'"}, {0x2A, "\\"}, {0x32, "`"},
      {0x31, " "}, {0x52, "0"}, {0x43, "*"}, {0x24, ""},  {0x35, ""},  {0x7A, ""},   {0x7E, ""},
      {0x33, ""},  {0x75, ""},  {0x3F, ""},  {0x1234, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usLayout.characterForMacKeyCode(c.mac).toStdString(), c.character) << std::hex << c.mac;
  }
  // xkbcommon's US layout and the built-in table agree on every key.
  for (uint32_t mac = 0; mac < 0x80; ++mac) {
    if (mac == 0x0A || mac == 0x5F) continue;  // keys the US layout leaves to the locale
    EXPECT_EQ(usLayout.characterForMacKeyCode(mac), usKeyCharacterForMacKeyCode(mac)) << std::hex << mac;
  }
  EXPECT_EQ(specialKeyDisplayName(0x7A), QStringLiteral("F1"));
  EXPECT_EQ(specialKeyDisplayName(0x24), QStringLiteral("Return"));
  EXPECT_TRUE(specialKeyDisplayName(0x00).isEmpty());
}

}  // namespace key_mapping_test
