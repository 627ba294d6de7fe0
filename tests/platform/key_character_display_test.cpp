// Runs on a private X server: the character of a key, as the chosen backend
// gives it, follows the layout the display has, including a switch to another
// layout while running.
#include "platform/backend/display_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace key_character_display_test {

using namespace vex::platform;

namespace {

QString keyCharacterForMacKeyCode(uint32_t macKeyCode) {
  return displayBackend().keyboardLayout().characterForMacKeyCode(macKeyCode);
}
uint64_t keymapCompileCount() { return displayBackend().keyboardLayout().keymapCompileCount(); }

}  // namespace

TEST(KeyCharacterOnDisplay, FollowsTheDisplaysLayout) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  ASSERT_EQ(std::system("setxkbmap -layout us"), 0);
  EXPECT_EQ(keyCharacterForMacKeyCode(0x00), QStringLiteral("a"));
  EXPECT_EQ(keyCharacterForMacKeyCode(0x10), QStringLiteral("y"));
  EXPECT_EQ(keyCharacterForMacKeyCode(0x06), QStringLiteral("z"));

  // A German layout swaps Y and Z and puts ß on the minus key.
  ASSERT_EQ(std::system("setxkbmap -layout de"), 0);
  EXPECT_EQ(keyCharacterForMacKeyCode(0x10), QStringLiteral("z"));
  EXPECT_EQ(keyCharacterForMacKeyCode(0x06), QStringLiteral("y"));
  EXPECT_EQ(keyCharacterForMacKeyCode(0x1B), QStringLiteral("ß"));

  ASSERT_EQ(std::system("setxkbmap -layout fr"), 0);
  EXPECT_EQ(keyCharacterForMacKeyCode(0x00), QStringLiteral("q"));
  EXPECT_EQ(keyCharacterForMacKeyCode(0x7A), QString());

  // With two layouts, the active one (the first after a new keymap) decides.
  ASSERT_EQ(std::system("setxkbmap -layout de,us"), 0);
  EXPECT_EQ(keyCharacterForMacKeyCode(0x10), QStringLiteral("z"));
  ASSERT_EQ(std::system("setxkbmap -layout us,de"), 0);
  EXPECT_EQ(keyCharacterForMacKeyCode(0x10), QStringLiteral("y"));
  ASSERT_EQ(std::system("setxkbmap -layout us"), 0);
  EXPECT_EQ(keyCharacterForMacKeyCode(0x00), QStringLiteral("a"));
}

TEST(KeyCharacterOnDisplay, KeymapIsCompiledOnceUntilTheServerChangesIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  const uint32_t keys[] = {0x00, 0x06, 0x10, 0x1B, 0x12, 0x31, 0x7A, 0x24, 0x52, 0x2F};
  struct Step {
    const char* layout;  // switched to before the lookups; null keeps the keymap
    QString yKey;        // what the Y position types afterwards
    uint64_t newCompiles;
  } const steps[] = {
      {"us", QStringLiteral("y"), 1},      // the first lookup after a new keymap compiles it
      {nullptr, QStringLiteral("y"), 0},   // many lookups later: still that keymap
      {"de", QStringLiteral("z"), 1},
      {nullptr, QStringLiteral("z"), 0},
      {"us", QStringLiteral("y"), 1},
  };
  keyCharacterForMacKeyCode(0x00);  // whatever keymap there was, it is read now
  for (const Step& step : steps) {
    if (step.layout) { ASSERT_EQ(std::system((std::string("setxkbmap -layout ") + step.layout).c_str()), 0); }
    const uint64_t before = keymapCompileCount();
    for (int round = 0; round < 20; ++round)
      for (uint32_t key : keys) keyCharacterForMacKeyCode(key);
    EXPECT_EQ(keyCharacterForMacKeyCode(0x10), step.yKey) << (step.layout ? step.layout : "unchanged");
    EXPECT_EQ(keymapCompileCount() - before, step.newCompiles) << (step.layout ? step.layout : "unchanged");
  }
}

}  // namespace key_character_display_test
