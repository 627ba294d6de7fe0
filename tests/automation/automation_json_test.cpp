/*
 * Fixes the exact bytes of the JSON that automation writes, from single strings and numbers up to
 * whole documents. Strings go through escaping and UTF-8 repair, numbers through formatters that
 * ignore the user's locale, and the document builders put both together in a set key order. The
 * expected texts are compared as plain strings and not parsed, so a changed key order, spacing or
 * final line feed also fails.
 */
#include "automation/automation_json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace automation_json_test {

using namespace vex::automation;

namespace {

TEST(AutomationJson, EscapesControlBytesAndRepairsBrokenUtf8) {
  // The literals are split, as in "a\xff" "b", because a hexadecimal escape takes in every hex
  // digit that follows it and would swallow the b. Repair puts U+FFFD, the bytes EF BF BD, in
  // place of bad input. The surrogate ED A0 80 gives three of them, one for each byte, while the
  // cut-off E5 9B gives just one. DEL and the slash pass through unescaped.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"\"\\\t\x01", "\\\"\\\\\\t\\u0001"},
      {"\b\f\n\r\x1f/", "\\b\\f\\n\\r\\u001f/"},
      {"\x7f", "\x7f"},
      {"图片", "图片"},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
      // A truncated character is one bad sequence; the byte after it stays.
      {"\xE5\x9B" "b", "\xEF\xBF\xBD" "b"},
      {"\xE5\x9B", "\xEF\xBF\xBD"},
      // Surrogates and overlong forms are not UTF-8.
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeJsonString(c.in), c.out) << c.in;
}

// Numbers stay in the C locale even where the user's locale writes a comma.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string at once, because the next setlocale call may overwrite the storage that
    // the returned pointer refers to.
    previous_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not generated";
  }
  // The locale belongs to the whole process, so leaving it changed would affect the tests that run
  // later.
  void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }
  std::string previous_;
};

TEST_F(CommaLocale, NumbersAndDocumentsAreTheSameBytes) {
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  // Without this check the test would also pass in a locale that writes points, and so prove
  // nothing.
  ASSERT_EQ(std::string(probe), "0,5");  // the locale really writes commas here

  EXPECT_EQ(jsonFraction(0.25), "0.250000");
  EXPECT_EQ(jsonFraction(-1.5), "-1.500000");
  // JSON has no way to write infinity, so the formatter falls back to zero.
  EXPECT_EQ(jsonFraction(1.0 / 0.0), "0.000000");
  EXPECT_EQ(jsonInteger(-42), "-42");
  // Too large for 32 bits, as times in Unix milliseconds are.
  EXPECT_EQ(jsonInteger(1234567890123), "1234567890123");

  // The initialisers give text, separator and line first, then x, y, width and height. The
  // document writes line before separator, so the two orders must not be confused.
  const std::vector<OcrRegion> regions{{"Hello", "", 0, 0.1, 0.75, 0.5, 0.125}, {"世界", " ", 1, 0, 0, 1, 1}};
  EXPECT_EQ(ocrResultDocument("/home/u/scan.png", "Hello\n世界", regions),
            "{\"version\":1,\"source\":\"/home/u/scan.png\",\"text\":\"Hello\\n世界\",\"regions\":["
            "{\"text\":\"Hello\",\"line\":0,\"separator\":\"\",\"x\":0.100000,\"y\":0.750000,\"width\":0.500000,"
            "\"height\":0.125000},"
            "{\"text\":\"世界\",\"line\":1,\"separator\":\" \",\"x\":0.000000,\"y\":0.000000,\"width\":1.000000,"
            "\"height\":1.000000}]}\n");
}

TEST(AutomationJson, DocumentsByteForByte) {
  // With an error given, the text and regions passed in are dropped; an empty error becomes
  // "ocr_failed", and with none the key is left out. Pin geometry is rounded to whole numbers with
  // halves going away from zero: -10.5 gives -11, 10.5 gives 11, 0.5 gives 1 and 99.49 gives 99.
  // An empty version is written as "unknown".
  const struct {
    std::string document;
    std::string expected;
  } cases[] = {
      {ocrResultDocument("0123456789abcdef0123456789abcdef", "ignored", {{"x", "", 0, 0, 0, 1, 1}}, "超时"),
       "{\"version\":1,\"source\":\"0123456789abcdef0123456789abcdef\",\"text\":\"\",\"regions\":[],"
       "\"error\":\"超时\"}\n"},
      {ocrResultDocument("/a.png", "", {}, std::string()),
       "{\"version\":1,\"source\":\"/a.png\",\"text\":\"\",\"regions\":[],\"error\":\"ocr_failed\"}\n"},
      {ocrResultDocument("/a.png", "", {}), "{\"version\":1,\"source\":\"/a.png\",\"text\":\"\",\"regions\":[]}\n"},
      {historyListDocument({}), "{\"version\":1,\"items\":[]}\n"},
      {historyListDocument({{"ab", 1700000000123, 42, "图片", "/h/1_ab.png"}, {"cd", 5, 0, "文本", "/h/\"q\".png"}}),
       "{\"version\":1,\"items\":[{\"id\":\"ab\",\"createdUnixMilliseconds\":1700000000123,\"bytes\":42,"
       "\"type\":\"图片\",\"path\":\"/h/1_ab.png\"},{\"id\":\"cd\",\"createdUnixMilliseconds\":5,\"bytes\":0,"
       "\"type\":\"文本\",\"path\":\"/h/\\\"q\\\".png\"}]}\n"},
      {pinsListDocument({{"p1", -10.5, 10.5, 99.49, 0.5, 80, 150, 90, true, false}}),
       "{\"version\":1,\"items\":[{\"id\":\"p1\",\"x\":-11,\"y\":11,\"width\":99,\"height\":1,"
       "\"opacityPercent\":80,\"scalePercent\":150,\"rotationDegrees\":90,\"mirrored\":true,"
       "\"mousePassthrough\":false}]}\n"},
      {capabilitiesDocument(""),
       "{\"version\":1,\"appVersion\":\"unknown\",\"actionSchema\":6,\"platform\":\"Linux\",\"capabilities\":{"
       "\"capture\":true,\"longCapture\":true,\"captureModes\":[\"rect\",\"irregular\",\"long\",\"gif\",\"fixed\","
       "\"delay\",\"whiteboard\"],\"desktopTools\":[\"scale-ruler\",\"caliper\",\"angle\"],\"ocr\":true,"
       "\"history\":true,\"historyDock\":true,\"pinControl\":true,\"screenRecordingPermission\":true,"
       "\"accessibilityPermission\":true}}\n"},
      {statusDocument({"1.2.0", true, false, true, false, 30, 500, 2, false, true, false, true}),
       "{\"version\":1,\"appVersion\":\"1.2.0\",\"actionSchema\":6,\"platform\":\"Linux\",\"permissions\":{"
       "\"screenRecording\":true,\"accessibility\":false},\"history\":{\"enabled\":true,\"paused\":false,"
       "\"retentionDays\":30,\"maximumEntries\":500},\"pinCount\":2,\"historyDockVisible\":false,"
       "\"captureActive\":true,\"smartPasteEnabled\":false,\"launchAtLoginEnabled\":true}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.document, c.expected);
}

}  // namespace

}  // namespace automation_json_test
