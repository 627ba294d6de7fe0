/*
 * Checks the text side of a history entry: the stem made from its creation time and identifier,
 * the key=value meta text, and the cutting of search text to a byte limit. Writer and reader are
 * held to one another, since meta text is parsed against a stem and refused when its created or id
 * value differs from it. The reader tests are tables, mostly one valid text with a single piece
 * changed, so a failing row points at one rule. The locale fixture alone changes process-wide
 * state, and it sets the C locale again afterwards.
 */
#include "history/history_entry_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace history_entry_files_test {

using namespace vex::history;

namespace {

// 32 lowercase hexadecimal digits, the form a stem accepts: the same digits with capitals, or one
// digit fewer, give an empty stem.
const std::string kId = "0123456789abcdef0123456789abcdef";

TEST(HistoryStem, MakeAndParse) {
  EXPECT_EQ(makeHistoryStem(1700000000123, kId), "1700000000123_" + kId);
  EXPECT_EQ(makeHistoryStem(0, kId), "");
  EXPECT_EQ(makeHistoryStem(5, "0123456789ABCDEF0123456789abcdef"), "");
  EXPECT_EQ(makeHistoryStem(5, kId.substr(1)), "");

  // The time is limited by its digit count, not by what fits in 64 bits: 18 nines pass, while
  // 1234567890123456789 would fit but has 19 digits. Leading zeros are dropped, so 000123 reads as
  // 123, yet a value of zero is refused however it is written.
  struct Case { std::string stem; bool ok; int64_t created; } cases[] = {
      {"1_" + kId, true, 1},
      {"000123_" + kId, true, 123},
      {"999999999999999999_" + kId, true, 999999999999999999},
      {"1234567890123456789_" + kId, false, 0},  // 19 digits
      {"0_" + kId, false, 0},
      {"000_" + kId, false, 0},
      {"_" + kId, false, 0},
      {"12_", false, 0},
      {"12__" + kId, false, 0},
      {"1_2_" + kId, false, 0},
      {"12_0123456789ABCDEF0123456789abcdef", false, 0},
      {"12_" + kId + "0", false, 0},
      {"-12_" + kId, false, 0},
      {"1a_" + kId, false, 0},
      {"12_" + kId + ".source", false, 0},
  };
  for (const auto& c : cases) {
    auto stem = parseHistoryStem(c.stem);
    ASSERT_EQ(stem.has_value(), c.ok) << c.stem;
    if (stem) {
      EXPECT_EQ(stem->createdUnixMilliseconds, c.created);
      EXPECT_EQ(stem->identifier, kId);
    }
  }
}

TEST(HistoryMeta, IntegerRule) {
  // Spaces and a carriage return around the number are ignored and a plus sign is allowed, but the
  // rest must be digits to the end. A value one past the 64-bit maximum gives no value; it is
  // neither wrapped nor clamped.
  struct Case { const char* text; int64_t min, max; std::optional<int64_t> value; } cases[] = {
      {"5", 0, 10, 5},
      {"  +5 \r", 0, 10, 5},
      {"-1", -1, 4, -1},
      {"-2", -1, 4, std::nullopt},
      {"11", 0, 10, std::nullopt},
      {"", 0, 10, std::nullopt},
      {"  ", 0, 10, std::nullopt},
      {"5x", 0, 10, std::nullopt},
      {"5 5", 0, 10, std::nullopt},
      {"1.0", 0, 10, std::nullopt},
      {"+", 0, 10, std::nullopt},
      {"9223372036854775807", 1, INT64_MAX, INT64_MAX},
      {"9223372036854775808", 1, INT64_MAX, std::nullopt},
      {"-9223372036854775808", INT64_MIN, 0, INT64_MIN},
      {"4294967295", 0, 4294967295LL, 4294967295LL},
  };
  for (const auto& c : cases) EXPECT_EQ(parseMetaInteger(c.text, c.min, c.max), c.value) << c.text;
}

// The extra text follows the type line, so each added line must bring its own line feed.
std::string metaText(const std::string& extra = "") {
  return "schema=1\nid=" + kId +
         "\ncreated=42\nsource=1\nmode=0\npixelWidth=10\npixelHeight=20\nx=1\ny=2\nw=3\nh=4\n"
         "coordinateSpace=2\nflags=3\ntype=图片\n" + extra;
}

// Changes the first match only, so the CR LF row below has that ending on just its first and last
// lines. A piece that is not found fails the check, and the replace then throws out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(HistoryMeta, ReaderRules) {
  // Must agree with the created and id lines of metaText, or every row would be refused for that
  // alone.
  const HistoryStem stem{42, kId};
  const std::string base = metaText();
  // The type label is measured in UTF-16 units: 8 astral characters make 16 and pass, 9 make 18
  // and fail. The size limit is 4096 bytes for the whole text; pad= and its line feed take 5, so
  // filling with 4096 - size - 4 letters gives 4097.
  struct Case { const char* name; std::string text; bool ok; } cases[] = {
      {"as written", base, true},
      {"blank lines and an extra key", "\n\n" + metaText("extra=1\n\n"), true},
      {"no final line feed", base.substr(0, base.size() - 1), true},
      {"keys in another order", "type=x\n" + replaced(base, "type=图片\n", ""), true},
      {"empty type", replaced(base, "type=图片", "type="), false},
      {"line without =", metaText("loose\n"), false},
      {"line starting with =", metaText("=1\n"), false},
      {"id twice", metaText("id=" + kId + "\n"), false},
      {"unknown key twice", metaText("z=1\nz=2\n"), false},
      {"CR LF line ends", replaced(replaced(base, "\n", "\r\n"), "图片\n", "图片\r\n"), false},
      {"created differs", replaced(base, "created=42", "created=43"), false},
      {"schema 2", replaced(base, "schema=1", "schema=2"), false},
      {"id differs", replaced(base, "id=0123", "id=1123"), false},
      {"source 0", replaced(base, "source=1", "source=0"), false},
      {"source 8", replaced(base, "source=1", "source=8"), true},
      {"source 9", replaced(base, "source=1", "source=9"), false},
      {"mode -1", replaced(base, "mode=0", "mode=-1"), true},
      {"mode 5", replaced(base, "mode=0", "mode=5"), false},
      {"width 0", replaced(base, "pixelWidth=10", "pixelWidth=0"), false},
      {"height 2^31", replaced(base, "pixelHeight=20", "pixelHeight=2147483648"), false},
      {"flags 2^32", replaced(base, "flags=3", "flags=4294967296"), false},
      {"flags missing", replaced(base, "flags=3\n", ""), false},
      {"x unread", replaced(base, "x=1", "x=garbage"), true},
      {"16-unit type", replaced(base, "type=图片", "type=abcdefghijklmnop"), true},
      {"17-unit type", replaced(base, "type=图片", "type=abcdefghijklmnopq"), false},
      {"type with line separator", replaced(base, "type=图片", "type=a\u2028b"), false},
      {"type of 8 astral characters", replaced(base, "type=图片", "type=😀😀😀😀😀😀😀😀"), true},
      {"type of 9 astral characters", replaced(base, "type=图片", "type=😀😀😀😀😀😀😀😀😀"), false},
      {"invalid UTF-8", replaced(base, "type=图片", "type=\xC3\x28"), false},
      {"4097 bytes", metaText("pad=" + std::string(4096 - base.size() - 4, 'p') + "\n"), false},
      {"4096 bytes", metaText("pad=" + std::string(4096 - base.size() - 5, 'p') + "\n"), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseHistoryMeta(c.text, stem).has_value(), c.ok) << c.name;
  }
  EXPECT_EQ(parseHistoryMeta(base, stem)->typeLabelUtf8, "图片");
}

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first locale that is installed wins; with none of them, the locale stays as it was and
    // the test still runs.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name)) break;
    }
  }
  // The locale belongs to the whole process, so tests run later would otherwise inherit the
  // decimal comma.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, MetaWrittenInTheCLocale) {
  vex::capture::ArtifactMetadata m;
  m.identifier = kId;
  m.createdUnixMilliseconds = 1700000000123;
  m.source = 4;
  m.captureMode = -1;
  m.pixelWidth = 640;
  m.pixelHeight = 480;
  // 0.1 needs 17 significant digits to read back exactly, hence 0.10000000000000001 below, and
  // 1e21 shows the exponent form. The last member, 2, comes out as coordinateSpace.
  m.sourceRect = {0.1, -2.5, 1e21, 3, 2};
  m.flags = 4294967295u;
  const std::string text = formatHistoryMeta(m, "文本");
  EXPECT_EQ(text,
            "schema=1\nid=" + kId +
                "\ncreated=1700000000123\nsource=4\nmode=-1\npixelWidth=640\npixelHeight=480\n"
                "x=0.10000000000000001\ny=-2.5\nw=1e+21\nh=3\ncoordinateSpace=2\nflags=4294967295\n"
                "type=文本\n");
  auto summary = parseHistoryMeta(text, HistoryStem{1700000000123, kId});
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->typeLabelUtf8, "文本");
}

TEST(HistorySearch, TruncatesAtCharacterBoundary) {
  std::string ascii(70000, 'a');
  EXPECT_EQ(truncateUtf8Prefix(ascii, 65536).size(), 65536u);
  std::string wide;
  for (int i = 0; i < 30000; ++i) wide += "中";
  // 65536 / 3 leaves 21845 whole characters of 3 bytes, 65535 in all; the one byte left over is
  // dropped rather than filled with part of a character.
  EXPECT_EQ(truncateUtf8Prefix(wide, 65536).size(), 21845u * 3);
  EXPECT_EQ(truncateUtf8Prefix("ab", 65536), "ab");
}

}  // namespace

}  // namespace history_entry_files_test
