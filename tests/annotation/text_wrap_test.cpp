// Where a text item's paragraphs break into lines, with a width of 10 units a
// character (20 for Chinese characters and for a character outside the
// basic plane), so that each case can be counted by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "annotation/render/text_wrap.h"

namespace text_wrap_test {

using namespace vex::annotation;

namespace {

double countedWidth(QStringView piece) {
  double width = 0;
  for (qsizetype i = 0; i < piece.size(); ++i) {
    const char16_t c = piece.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < piece.size()) {
      width += 20;
      ++i;
    } else {
      width += c >= 0x2E80 ? 20 : 10;
    }
  }
  return width;
}

std::string shown(const QString& paragraph, const std::vector<WrappedLine>& lines) {
  std::string out;
  for (const WrappedLine& line : lines) out += "[" + paragraph.mid(line.start, line.length).toStdString() + "]";
  return out;
}

}  // namespace

TEST(TextWrap, LinesBreakAtWordsAndAWordWiderThanTheRoomByCharacters) {
  const double unlimited = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    QString paragraph;
    double room;
    std::vector<WrappedLine> lines;
  } const cases[] = {
      {"a text that fits stays one line", "abc def", 70, {{0, 7}}},
      {"an unlimited room never breaks", QString(300, QLatin1Char('x')) + " y", unlimited, {{0, 302}}},
      {"an empty paragraph is one empty line", "", 30, {{0, 0}}},
      {"a line fills up to the room exactly", "abc def ghi", 70, {{0, 8}, {8, 3}}},
      {"one unit less breaks each word", "abc def ghi", 69, {{0, 4}, {4, 4}, {8, 3}}},
      {"spaces at a line's end hang past the room", "abc   def", 30, {{0, 6}, {6, 3}}},
      {"a word wider than the room by characters", "abcdefghij xy", 40, {{0, 4}, {4, 4}, {8, 3}, {11, 2}}},
      {"Chinese breaks between characters", QString::fromUtf8("直接复制测试"), 60, {{0, 3}, {3, 3}}},
      {"no line starts with a Chinese comma", QString::fromUtf8("你好，世界"), 40, {{0, 1}, {1, 2}, {3, 2}}},
      {"Chinese and English", QString::fromUtf8("复制 copy now"), 60, {{0, 3}, {3, 5}, {8, 3}}},
      {"a room narrower than a character holds one each",
       QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), 5, {{0, 1}, {1, 2}, {3, 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<WrappedLine> lines = wrapParagraph(c.paragraph, c.room, countedWidth);
    EXPECT_EQ(lines, c.lines) << c.what << ": " << shown(c.paragraph, lines);
  }
}

TEST(TextWrap, WrappingAtTheWidestLineItGaveGivesTheSameLines) {
  // The box of a wrapped text is as wide as its widest line: wrapped again at
  // that width (the renderer and the editor do), the lines are the same.
  const QString sentence = QString::fromUtf8(
      "The quick brown fox jumps over the lazy dog while seven tired owls watch from an old oak 直接复制测试");
  for (const double room : {40.0, 75.0, 120.0, 333.0}) {
    const std::vector<WrappedLine> lines = wrapParagraph(sentence, room, countedWidth);
    double widest = 0;
    for (const WrappedLine& line : lines)
      widest = std::max(widest, countedWidth(withoutTrailingSpaces(QStringView(sentence).sliced(line.start, line.length))));
    EXPECT_LE(widest, room);
    EXPECT_EQ(wrapParagraph(sentence, widest, countedWidth), lines) << "room " << room;
  }
}

}  // namespace text_wrap_test
