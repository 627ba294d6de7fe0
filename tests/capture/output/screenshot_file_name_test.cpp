/*
 * Checks the names made for saved screenshots: a fixed prefix, the date and time as fourteen
 * digits, a per-day number and ".png". Most checks pass explicit times through nameFor, so the
 * expected names are exact; the default name depends on the clock, so only its shape is tested.
 * Within a test the order of calls matters, as each call can move the day's number on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture/output/screenshot_file_name.h"

namespace screenshot_file_name_test {

using vex::capture::screenshotFileNameWithSequence;

namespace {

// Each test uses its own dates: the sequence is shared by the whole process.
std::string nameFor(uint32_t y, uint32_t mo, uint32_t d, uint32_t h = 10, uint32_t mi = 20, uint32_t s = 30) {
  char buffer[64];
  // A failed call becomes a text no real name equals, so it shows up as a mismatch in the caller's
  // comparison.
  if (!screenshotFileNameWithSequence(buffer, sizeof buffer, y, mo, d, h, mi, s)) return "<failed>";
  return buffer;
}

}  // namespace

TEST(ScreenshotFileName, NumbersRestartEachDayAndKeepAllDigits) {
  EXPECT_EQ(nameFor(2024, 3, 7), "Vexmora_Screenshot_20240307102030_001.png");
  EXPECT_EQ(nameFor(2024, 3, 7, 9, 5, 1), "Vexmora_Screenshot_20240307090501_002.png");
  EXPECT_EQ(nameFor(2024, 3, 8, 0, 0, 0), "Vexmora_Screenshot_20240308000000_001.png");
  // Takes 002 to 999, so the next name needs a fourth digit.
  for (int i = 2; i <= 999; ++i) nameFor(2024, 3, 8);
  // Second 60, a leap second, is accepted; 61 is refused in the next test.
  EXPECT_EQ(nameFor(2024, 3, 8, 23, 59, 60), "Vexmora_Screenshot_20240308235960_1000.png");
}

TEST(ScreenshotFileName, InvalidTimeFailsButUsesUpANumber) {
  char buffer[64] = "untouched";
  EXPECT_FALSE(screenshotFileNameWithSequence(buffer, sizeof buffer, 2025, 1, 2, 24, 0, 0));
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_FALSE(screenshotFileNameWithSequence(buffer, sizeof buffer, 2025, 1, 2, 0, 60, 0));
  EXPECT_FALSE(screenshotFileNameWithSequence(buffer, sizeof buffer, 2025, 1, 2, 0, 0, 61));
  // The three refused times took 1 to 3.
  EXPECT_EQ(nameFor(2025, 1, 2), "Vexmora_Screenshot_20250102102030_004.png");
}

TEST(ScreenshotFileName, BadDatesBuffersAndShortBuffersFail) {
  char buffer[64] = "untouched";
  for (auto [y, m, d] : {std::tuple{0u, 1u, 1u}, {10000u, 1u, 1u}, {2025u, 0u, 1u}, {2025u, 13u, 1u},
                         {2025u, 1u, 0u}, {2025u, 1u, 32u}}) {
    EXPECT_FALSE(screenshotFileNameWithSequence(buffer, sizeof buffer, y, m, d, 1, 1, 1)) << y << "-" << m << "-" << d;
  }
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_FALSE(screenshotFileNameWithSequence(nullptr, 64, 2025, 2, 3, 1, 1, 1));
  EXPECT_FALSE(screenshotFileNameWithSequence(buffer, 0, 2025, 2, 3, 1, 1, 1));
  char small[16] = "untouched";
  EXPECT_FALSE(screenshotFileNameWithSequence(small, sizeof small, 2025, 2, 3, 1, 1, 1));
  // Unlike a bad date, a buffer too short for the 41 characters is left as an empty string.
  EXPECT_STREQ(small, "");
}

TEST(ScreenshotFileName, DefaultNameFollowsTheFormat) {
  const std::string name = vex::capture::defaultScreenshotFileName();
  ASSERT_EQ(name.rfind("Vexmora_Screenshot_", 0), 0u) << name;
  // At least, not exactly: a number above 999 makes the name longer.
  EXPECT_GE(name.size(), std::strlen("Vexmora_Screenshot_20250101000000_001.png"));
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
}

}  // namespace screenshot_file_name_test
