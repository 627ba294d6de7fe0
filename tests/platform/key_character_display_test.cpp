// Runs on a private X server: the character of a key follows the layout the
// display has, including a switch to another layout while running.
#include "platform/key_mapping.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vex::platform;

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
