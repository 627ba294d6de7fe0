// Caret positions and highlights on a rendered text card.
#include "pins/model/text_card_selection.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vex::pins {

namespace text_card_selection_test {
namespace {

using markdown::PinGlyphRecord;

// "ab\ncd": two lines of two 10 x 20 pieces on a 100 x 100 page.
CardTextLayoutView twoLines() {
  return CardTextLayoutView{5,
                            {
                                {0, 1, 0, 0, 10, 20},
                                {1, 1, 10, 0, 10, 20},
                                {3, 1, 0, 40, 10, 20},
                                {4, 1, 10, 40, 10, 20},
                            },
                            100,
                            100};
}

TEST(TextCardSelection, APointFindsTheNearestPieceAndTheCaretBeforeOrAfterIt) {
  // The picture shown at half size, 50 points from the widget's corner.
  const CardRect picture{50, 50, 50, 50};
  struct Case {
    double u, v;  // page units
    bool clamp;
    std::optional<size_t> caret;
  } cases[] = {
      {2, 10, false, 0},      // left half of "a"
      {8, 10, false, 1},      // right half of "a"
      {12, 10, false, 1},     // left half of "b"
      {18, 10, false, 2},     // right half of "b": after it
      {12, 50, false, 4},     // on "d" of the second line, its left half
      {12, 30, false, 1},     // the gap's middle: equally near, the earlier piece wins
      {90, 45, false, 5},     // far right of the second line
      {-20, 10, false, std::nullopt},  // outside the picture
      {-20, 10, true, 0},     // clamped to the edge
      {90, 200, true, 5},
  };
  for (const Case& c : cases) {
    const auto caret = caretAtPoint(twoLines(), picture, 50 + c.u / 2, 50 + c.v / 2, c.clamp);
    EXPECT_EQ(caret, c.caret) << c.u << "," << c.v;
  }
}

TEST(TextCardSelection, RecordsPastTheTextAreSkippedAndNoRecordMeansNoCaret) {
  CardTextLayoutView layout{1, {{0, 2, 0, 0, 10, 10}, {0, 1, 50, 50, 10, 10}}, 100, 100};
  EXPECT_EQ(caretAtPoint(layout, {0, 0, 100, 100}, 1, 1, false), 0u);
  layout.records.resize(1);
  EXPECT_FALSE(caretAtPoint(layout, {0, 0, 100, 100}, 1, 1, false));
  EXPECT_FALSE(caretAtPoint(twoLines(), {0, 0, 0, 100}, 1, 1, true));
}

TEST(TextCardSelection, HighlightsCoverWholePiecesAndAreNeverThinnerThanAPoint) {
  const CardRect picture{50, 50, 50, 50};
  // Characters 1 to 3 touch "b" and "c" only ("\n" has no piece).
  const auto rects = selectionHighlight(twoLines(), picture, 1, 4);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_DOUBLE_EQ(rects[0].x, 55);
  EXPECT_DOUBLE_EQ(rects[0].y, 50);
  EXPECT_DOUBLE_EQ(rects[0].width, 5);
  EXPECT_DOUBLE_EQ(rects[1].y, 70);
  EXPECT_TRUE(selectionHighlight(twoLines(), picture, 2, 2).empty());
  // A piece 0.2 units high shown at half size is one point high.
  const CardTextLayoutView thin{1, {{0, 1, 0, 0, 10, 0.2}}, 100, 100};
  const auto thinRects = selectionHighlight(thin, picture, 0, 1);
  ASSERT_EQ(thinRects.size(), 1u);
  EXPECT_DOUBLE_EQ(thinRects[0].height, 1);
}

TEST(TextCardSelection, OnlyWholeRecordsAndAPageSizeMakeAUsableLayout) {
  struct Case {
    size_t text, bytes;
    double width, height;
    bool valid;
  } cases[] = {
      {1, 40, 10, 10, true},      {4000, 160000, 10, 10, true}, {0, 40, 10, 10, false},
      {4001, 40, 10, 10, false},  {5, 39, 10, 10, false},       {5, 41, 10, 10, false},
      {5, 160040, 10, 10, false}, {5, 40, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cardTextLayoutIsValid(c.text, c.bytes, c.width, c.height), c.valid) << c.text << " " << c.bytes;
  }
  PinGlyphRecord r{3, 2, 1.5, 2.5, 3.5, 4.5};
  std::string data(40, '\0');
  std::memcpy(data.data(), &r, 40);
  const auto parsed = glyphRecordsFromData(data);
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)[0].location, 3);
  EXPECT_DOUBLE_EQ((*parsed)[0].height, 4.5);
  EXPECT_FALSE(glyphRecordsFromData(data.substr(0, 39)));
}

}  // namespace
}  // namespace text_card_selection_test

}  // namespace vex::pins
