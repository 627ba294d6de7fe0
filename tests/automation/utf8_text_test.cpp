// Strict UTF-8, the one decoder every request's text goes through.
#include "automation/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vex::automation {
namespace {

TEST(Utf8Text, DecodesEachSequenceAndRefusesWhatIsNotUtf8) {
  struct Case {
    std::string_view text;
    size_t length;  // of the sequence at the start; 0: not UTF-8
    char32_t code;
  } cases[] = {
      {"s", 1, U's'},
      {"\x7F", 1, 0x7F},
      {std::string_view("\0", 1), 1, 0},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xE6\x88\xAA", 3, U'截'},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\x80", 0, 0},                  // a continuation byte alone
      {"\xff", 0, 0},                  // never in UTF-8
      {"\xC0\xAF", 0, 0},              // overlong "/"
      {"\xC1\xBF", 0, 0},              // overlong
      {"\xE0\x80\xAF", 0, 0},          // overlong "/"
      {"\xF0\x8F\xBF\xBF", 0, 0},      // overlong U+FFFF
      {"\xED\xA0\x80", 0, 0},          // a surrogate
      {"\xED\xBF\xBF", 0, 0},          // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},      // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},      // never a lead byte
      {"\xC3", 0, 0},                  // cut short
      {"\xE6\x88", 0, 0},              // cut short
      {"\xE6\x88s", 0, 0},             // a continuation missing
  };
  for (const Case& c : cases) {
    const std::string hex = [&] {
      std::string out;
      for (unsigned char b : c.text) out += std::to_string(b) + " ";
      return out;
    }();
    char32_t code = 0xFFFFFFFF;
    EXPECT_EQ(decodeUtf8At(c.text, 0, &code), c.length) << hex;
    if (c.length > 0) EXPECT_EQ(code, c.code) << hex;
    else EXPECT_EQ(code, char32_t(0xFFFFFFFF)) << hex << ": untouched where nothing was decoded";
    EXPECT_EQ(isValidUtf8(c.text), c.length == c.text.size()) << hex;
  }
}

TEST(Utf8Text, AWholeTextIsValidOnlyWhenEverySequenceIs) {
  struct Case {
    std::string_view text;
    bool valid;
  } cases[] = {
      {"", true},
      {"status", true},
      {"/tmp/截图.png", true},
      {"a\xF0\x9F\x98\x80z", true},
      {"name\xC3", false},               // cut at the end
      {"/tmp/\xff.png", false},          // a stray byte inside
      {"\xE6\x88\xAA\xED\xA0\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << std::string(c.text);
  // Decoding from the middle of a text reads the sequence there, never past the end.
  const std::string_view text = "a\xE6\x88\xAA";
  char32_t code = 0;
  EXPECT_EQ(decodeUtf8At(text, 1, &code), 3u);
  EXPECT_EQ(code, U'截');
  EXPECT_EQ(decodeUtf8At(text.substr(0, 3), 1, &code), 0u);
}

}  // namespace
}  // namespace vex::automation
