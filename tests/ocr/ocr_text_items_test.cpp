/*
 * Checks the way from recognised lines to text items: observations are sorted into reading order,
 * split into items with boxes in the target rectangle, then selected by dragging, joined into text
 * and passed through QVariantMap. Observation boxes are fractions of the image with y growing
 * upwards, so a larger top edge reads first. The helpers build observations and items by hand, so
 * no recogniser is needed.
 */
#include "ocr/ocr_text_items.h"

#include <gtest/gtest.h>

#include <map>

namespace ocr_text_items_test {

using namespace vex::ocr;

namespace {

// Stands in for a recogniser's result. A unit box is looked up by its starting offset alone, and
// an offset missing from the map has no box. With `boxes` false the lookup function itself stays
// unset, which is a different case from one that finds nothing.
OcrObservation observation(const std::string& text, OcrBox box,
                           std::map<size_t, OcrBox> unitBoxes = {}, bool boxes = true) {
  OcrObservation o;
  o.boundingBox = box;
  o.candidate.string = text;
  if (boxes) {
    // The map is captured by value because the function outlives this call.
    o.candidate.boundingBoxForRange = [unitBoxes](size_t offset, size_t) -> std::optional<OcrBox> {
      auto it = unitBoxes.find(offset);
      if (it == unitBoxes.end()) return std::nullopt;
      return it->second;
    };
  }
  return o;
}

std::vector<std::string> texts(const std::vector<OcrObservation>& observations) {
  std::vector<std::string> out;
  for (const auto& o : observations) out.push_back(o.candidate.string);
  return out;
}

TEST(OcrReadingOrder, TopEdgesWithinToleranceReadLeftToRight) {
  struct Case { double topA, leftA, topB, leftB; std::vector<std::string> order; } cases[] = {
      {0.90, 0.5, 0.881, 0.1, {"B", "A"}},  // 0.019 apart: one line, left first
      {0.90, 0.5, 0.879, 0.1, {"A", "B"}},  // 0.021 apart: top first
      {0.50, 0.1, 0.70, 0.9, {"B", "A"}},
  };
  for (const auto& c : cases) {
    // A box starts at its lower edge, so taking the height of 0.05 off puts the top edge exactly
    // at topA or topB.
    std::vector<OcrObservation> obs = {observation("A", {c.leftA, c.topA - 0.05, 0.1, 0.05}),
                                       observation("B", {c.leftB, c.topB - 0.05, 0.1, 0.05})};
    sortObservationsReadingOrder(obs);
    EXPECT_EQ(texts(obs), c.order) << c.topA << " " << c.topB;
  }
}

TEST(OcrReadingOrder, DensePageDoesNotChainIntoOneLine) {
  // Each line is 0.015 below the previous one: a pairwise tolerance would
  // chain them all; lines are measured from their first observation instead.
  std::vector<OcrObservation> obs;
  for (int i = 0; i < 4; ++i) {
    double top = 0.9 - 0.015 * i;
    // Each observation also lies further left than the one before, so a single chained line would
    // read d, c, b, a and show the mistake.
    obs.push_back(observation(std::string(1, static_cast<char>('a' + i)), {0.8 - 0.2 * i, top - 0.01, 0.1, 0.01}));
  }
  sortObservationsReadingOrder(obs);
  // a (0.9) and b (0.885) share a line; c (0.87) starts the next with d (0.855).
  EXPECT_EQ(texts(obs), (std::vector<std::string>{"b", "a", "d", "c"}));
}

TEST(OcrItems, WordBoxesMergeAndSeparatorsCarry) {
  // " Hello World " with every letter of a word sharing its word's box.
  OcrBox hello{0.1, 0.5, 0.2, 0.1}, world{0.4, 0.5, 0.2, 0.1};
  std::map<size_t, OcrBox> boxes;
  // Offset 0 is the leading space, 1 to 5 are "Hello", 6 is a space and 7 to 11 are "World". The
  // spaces have no box, and equal neighbouring boxes make one item.
  for (size_t i = 1; i <= 5; ++i) boxes[i] = hello;
  for (size_t i = 7; i <= 11; ++i) boxes[i] = world;
  auto items = ocrItemsFromObservation(observation(" Hello World ", {0, 0, 1, 1}, boxes), 3, {0, 0, 100, 10});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "Hello");
  EXPECT_EQ(items[0].separator, " ");  // leading white space of the line
  EXPECT_EQ(items[1].text, "World");
  EXPECT_EQ(items[1].separator, " ");
  EXPECT_EQ(items[1].line, 3);
  // The box is scaled to the 100 by 10 target without turning y over: 0.4 * 100 = 40 and 0.5 * 10
  // = 5.
  EXPECT_DOUBLE_EQ(items[1].box.x, 40);
  EXPECT_DOUBLE_EQ(items[1].box.y, 5);
  EXPECT_DOUBLE_EQ(items[1].box.width, 20);
  EXPECT_DOUBLE_EQ(items[1].box.height, 1);
}

TEST(OcrItems, ChineseCharactersStaySingleAndMissingBoxesFallBack) {
  // The keys are UTF-8 byte offsets: each of these characters takes three bytes, so the second
  // starts at 3.
  std::map<size_t, OcrBox> boxes = {{0, {0.0, 0, 0.1, 0.1}}, {3, {0.1, 0, 0.1, 0.1}}};
  auto chinese = ocrItemsFromObservation(observation("中文", {0, 0, 0.2, 0.1}, boxes), 0, {0, 0, 1, 1});
  ASSERT_EQ(chinese.size(), 2u);
  EXPECT_EQ(chinese[1].text, "文");

  // The third character starts at offset 6, which has no box. One gap is enough to give up the
  // split: the whole line becomes one item with the observation's own box, x = 0.1 * 10 = 1.
  auto whole = ocrItemsFromObservation(observation("中文字", {0.1, 0.2, 0.3, 0.1}, boxes), 1, {0, 0, 10, 10});
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].text, "中文字");
  EXPECT_DOUBLE_EQ(whole[0].box.x, 1);
  EXPECT_DOUBLE_EQ(whole[0].box.width, 3);

  auto noBoxes = ocrItemsFromObservation(observation("ab", {0, 0, 1, 1}, {}, false), 0, {0, 0, 1, 1});
  ASSERT_EQ(noBoxes.size(), 1u);
  EXPECT_EQ(noBoxes[0].text, "ab");
}

TEST(OcrItems, EmptyLinesTakeNoLineNumber) {
  std::map<size_t, OcrBox> box = {{0, {0, 0, 1, 1}}};
  auto result = ocrResultFromObservations(
      {observation("a", {0, 0, 1, 1}, box), observation("", {0, 0, 1, 1}), observation("b", {0, 0, 1, 1}, box)},
      {0, 0, 1, 1});
  EXPECT_EQ(result.fullText, "a\nb");
  ASSERT_EQ(result.items.size(), 2u);
  EXPECT_EQ(result.items[1].line, 1);
  EXPECT_TRUE(ocrResultFromObservations({}, {0, 0, 1, 1}).fullText.empty());
}

// Four items, "a" to "d", on one line: each is 8 wide and starts 10 after the last, leaving gaps
// of 2, such as 8 to 10.
std::vector<OcrTextItem> row() {
  std::vector<OcrTextItem> items;
  for (int i = 0; i < 4; ++i) {
    OcrTextItem item;
    item.text = std::string(1, static_cast<char>('a' + i));
    item.line = 0;
    item.box = {10.0 * i, 0, 8, 10};
    items.push_back(item);
  }
  return items;
}

TEST(OcrSelection, DragRanges) {
  auto items = row();
  // The start has to lie on an item, while the end may fall anywhere and snaps to an item. The
  // result holds every index between the two, in either direction.
  struct Case { double sx, sy, ex, ey; std::set<size_t> expected; } cases[] = {
      {1, 1, 1, 1, {}},             // click without movement
      {9, 1, 25, 1, {}},            // starts in the gap between items
      {1, 1, 25, 1, {0, 1, 2}},
      {25, 1, 1, 1, {0, 1, 2}},     // backwards selects the same range
      {11, 1, 100, 50, {1, 2, 3}},  // to empty space: the nearest item
      {1, 1, 8.5, 5, {0}},          // gap equidistant from 0 and 1: the first wins
      {0, 0, 8, 5, {0}},            // minimum edge inclusive... end at the max edge
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ocrItemRangeBetweenPoints(items, c.sx, c.sy, c.ex, c.ey), c.expected) << c.sx << "," << c.ex;
  }
  // The point lies exactly on the first item's right edge, x = 0 + 8, which no longer belongs to
  // it.
  EXPECT_EQ(ocrItemIndexAtPoint(items, 8, 5), kOcrItemNotFound);  // maximum edge exclusive
}

TEST(OcrSelection, JoinedText) {
  std::vector<OcrTextItem> items(3);
  items[0].text = "a"; items[0].line = 0;
  items[1].text = "b"; items[1].line = 0; items[1].separator = " ";
  items[2].text = "c"; items[2].line = 3; items[2].separator = " ";
  EXPECT_EQ(ocrJoinedText(items, {0, 1, 2, 9}), "a b\nc");

  std::vector<OcrTextItem> noLines(3);
  noLines[0].text = "x"; noLines[1].text = ""; noLines[2].text = "y";
  // Items without a line number each go on a line of their own, and the empty one leaves no blank
  // line.
  EXPECT_EQ(ocrJoinedText(noLines, {0, 1, 2}), "x\ny");
}

TEST(OcrDictionary, UntrustedForms) {
  // Values of the wrong type are not converted: the number 5 gives an empty text and the string
  // "1" gives x = 0, while the integer 3 is a valid width.
  QVariantMap map{{"text", 5}, {"separator", " "}, {"x", "1"}, {"y", 2.0}, {"width", 3}, {"height", true}};
  OcrTextItem item = ocrItemFromDictionary(map);
  EXPECT_EQ(item.text, "");
  EXPECT_EQ(item.separator, " ");
  EXPECT_FALSE(item.line.has_value());
  EXPECT_DOUBLE_EQ(item.box.x, 0);
  EXPECT_DOUBLE_EQ(item.box.width, 3);
  EXPECT_FALSE(ocrItemRect(QVariant(QStringLiteral("x"))).contains(0, 0));

  OcrTextItem original = row()[2];
  OcrTextItem back = ocrItemFromDictionary(ocrItemDictionary(original));
  EXPECT_EQ(back.text, "c");
  EXPECT_EQ(back.line, 0);
  EXPECT_DOUBLE_EQ(back.box.x, 20);
}

}  // namespace

}  // namespace ocr_text_items_test
