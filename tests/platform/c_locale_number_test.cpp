/*
 * Checks that numbers are written and read with a dot while the process runs under another locale,
 * and that parsing rejects text with anything left over. The fixture sets the locale around each
 * test.
 */
#include "platform/base/c_locale_number.h"

#include <gtest/gtest.h>

#include <clocale>

namespace c_locale_number_test {

using namespace vex::platform;

namespace {

// Reads and writes must not follow a comma-decimal locale, if the machine has one.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
      // A locale that is not installed returns null and the next is tried; the last, C.UTF-8, has
      // no decimal comma.
      if (std::setlocale(LC_ALL, name)) break;
    }
  }
  // The locale belongs to the whole process, so it is put back.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, FormatsWithADot) {
  struct Case { double value; const char* text; } cases[] = {
      {1.5, "1.5"}, {-0.25, "-0.25"}, {3.0, "3"}, {1e-7, "1e-07"}};
  for (const auto& c : cases) EXPECT_EQ(formatDouble(c.value), c.text) << c.value;
  EXPECT_EQ(formatDoubleFixed(2.0 / 3.0, 3), "0.667");
  EXPECT_EQ(formatInteger(-42), "-42");
}

TEST_F(CommaLocale, ParsesWholeTextOnly) {
  struct Case { const char* text; std::optional<double> value; } cases[] = {
      {"1.5", 1.5}, {"+2", 2.0}, {"-0.5", -0.5}, {"1,5", std::nullopt},
      {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"abc", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseDouble(c.text), c.value) << c.text;
  EXPECT_EQ(parseInteger("9223372036854775807"), INT64_MAX);
  // One above INT64_MAX must give no value, not wrap or clamp.
  EXPECT_EQ(parseInteger("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parseInteger("12.0"), std::nullopt);
}

}  // namespace

}  // namespace c_locale_number_test
