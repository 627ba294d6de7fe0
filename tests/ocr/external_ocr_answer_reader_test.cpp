/*
 * Feeds literal JSON answers through parseExternalOcrResponse and checks what comes out. A
 * structural fault rejects the whole answer with an error key, while a region with an unusable
 * box, text or confidence is dropped and the rest survive. The remaining regions are clipped to
 * the image, given line numbers and found through configurable JSON pointers.
 */
#include "ocr/external_ocr_answer_reader.h"

#include <gtest/gtest.h>

namespace external_ocr_answer_reader_test {

using namespace vex::ocr;

namespace {

// The default 100 by 50 image is what the clipping numbers below are worked out against.
ExternalOcrAnswer read(const std::string& json, double width = 100, double height = 50,
                       Configuration configuration = {}) {
  return parseExternalOcrResponse(json, configuration, width, height);
}

// Most of the region cases carry no box, yet they still fail the answer. A bad line or separator
// is therefore judged before a region without a box can be skipped.
TEST(ExternalOcrAnswer, FailuresOfTheWholeAnswer) {
  struct Case { const char* json; std::string_view key; } cases[] = {
      {"{", kExternalOcrInvalidJson},
      {R"({"text": 5})", kExternalOcrTextMissing},
      {R"({"words": "x"})", kExternalOcrTextMissing},
      {R"({"text": "a", "regions": {}})", kExternalOcrRegionsInvalid},
      {R"({"text": "a", "regions": [{"text": "b", "line": 2.5, "x": 0, "y": 0, "width": 1, "height": 1}]})", kExternalOcrRegionLineInvalid},
      {R"({"text": "a", "regions": [{"text": "b", "line": -1}]})", kExternalOcrRegionLineInvalid},
      {R"({"text": "a", "regions": [{"text": "b", "line": 1000001}]})", kExternalOcrRegionLineInvalid},
      {R"({"text": "a", "regions": [{"text": "b", "separator": "-"}]})", kExternalOcrRegionSeparatorInvalid},
      {R"({"text": "a", "regions": [{"text": "b", "separator": 1}]})", kExternalOcrRegionSeparatorInvalid},
  };
  for (const auto& c : cases) {
    auto answer = read(c.json);
    EXPECT_FALSE(answer.ok) << c.json;
    EXPECT_EQ(answer.errorKey, c.key) << c.json;
  }
}

// The first region starts at x 90 and would reach 140, so its width becomes 100 - 90 = 10; its
// height becomes 50 - 10 = 40 and its confidence 1.7 is capped at 1. A box starting at x = 100 has
// no area left inside the image and is dropped.
TEST(ExternalOcrAnswer, RegionsAreFilteredAndClipped) {
  auto answer = read(R"({"text": "full", "regions": [
      {"text": "clipped", "x": 90, "y": 10, "width": 50, "height": 100, "confidence": 1.7},
      {"text": "at edge", "x": 100, "y": 0, "width": 5, "height": 5},
      {"text": "bad confidence", "x": 1, "y": 1, "width": 5, "height": 5, "confidence": "high"},
      {"text": "zero width", "x": 1, "y": 1, "width": 0, "height": 5},
      {"text": "negative", "x": -1, "y": 1, "width": 5, "height": 5},
      {"text": 7, "x": 1, "y": 1, "width": 5, "height": 5},
      "not an object",
      {"text": "kept", "x": 1, "y": 2, "width": 3, "height": 4, "separator": " \t"}
  ]})");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.result.text, "full");
  // Fatal, because the lines below index both regions.
  ASSERT_EQ(answer.result.regions.size(), 2u);
  const auto& clipped = answer.result.regions[0];
  EXPECT_EQ(clipped.text, "clipped");
  EXPECT_DOUBLE_EQ(clipped.width, 10);
  EXPECT_DOUBLE_EQ(clipped.height, 40);
  EXPECT_DOUBLE_EQ(clipped.confidence, 1);
  EXPECT_EQ(answer.result.regions[1].text, "kept");
  EXPECT_EQ(answer.result.regions[1].separator, " \t");
}

// An explicit line moves the counter only forwards. After c takes 7, d uses up 8 and e gets 9; f
// is set to 2 without pulling the counter back, so g gets 10.
TEST(ExternalOcrAnswer, LineNumbering) {
  // Elements skipped later (here: no box) still take their line number.
  auto answer = read(R"({"text": "", "regions": [
      {"text": "a", "x": 0, "y": 0, "width": 1, "height": 1},
      {"text": "b", "x": 0, "y": 0, "width": 1, "height": 1},
      {"text": "c", "line": 7, "x": 0, "y": 0, "width": 1, "height": 1},
      {"text": "d"},
      {"text": "e", "x": 0, "y": 0, "width": 1, "height": 1},
      {"text": "f", "line": 2, "x": 0, "y": 0, "width": 1, "height": 1},
      {"text": "g", "x": 0, "y": 0, "width": 1, "height": 1}
  ]})");
  ASSERT_TRUE(answer.ok);
  std::vector<int> lines;
  for (const auto& r : answer.result.regions) lines.push_back(r.line);
  EXPECT_EQ(lines, (std::vector<int>{0, 1, 7, 9, 2, 10}));
}

TEST(ExternalOcrAnswer, RegionPointersAndMissingRegions) {
  Configuration c;
  c.textPointer = "/result/text";
  c.regionsPointer = "/result/lines";
  c.regionTextPointer = "/words";
  // A number in a pointer indexes an array, so the box [1, 2, 3, 4] supplies x, y, width and
  // height in turn.
  c.regionXPointer = "/box/0";
  c.regionYPointer = "/box/1";
  c.regionWidthPointer = "/box/2";
  c.regionHeightPointer = "/box/3";
  c.regionConfidencePointer = "";
  auto answer = read(R"({"result": {"text": "t", "lines": [{"words": "w", "box": [1, 2, 3, 4]}]}})", 100, 50, c);
  ASSERT_TRUE(answer.ok);
  ASSERT_EQ(answer.result.regions.size(), 1u);
  EXPECT_EQ(answer.result.regions[0].text, "w");
  EXPECT_DOUBLE_EQ(answer.result.regions[0].height, 4);

  // An absent region list is no error, unlike one of the wrong type.
  auto noRegions = read(R"({"text": "only text"})");
  ASSERT_TRUE(noRegions.ok);
  EXPECT_TRUE(noRegions.result.regions.empty());
}

}  // namespace

}  // namespace external_ocr_answer_reader_test
