/*
 * Walks a text once and puts a word joiner (U+2060) between the characters of a path except after
 * a '/', so that lines wrap only there. The second function removes the character again, including
 * one that was in the text before.
 */
#include "app/text/path_line_breaks.h"

namespace vex::app {
namespace {

constexpr QChar kWordJoiner(0x2060);

bool endsPath(QChar c) {
  const char16_t u = c.unicode();
  // CJK punctuation and the full-width forms end a path as a space does.
  return c.isSpace() || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFF65);
}

bool startsPath(const QString& text, qsizetype at) {
  if (at > 0 && !endsPath(text[at - 1])) return false;
  if (text[at] == QLatin1Char('/')) return true;
  return text[at] == QLatin1Char('~') && at + 1 < text.size() && text[at + 1] == QLatin1Char('/');
}

}  // namespace

QString pathsBreakingOnlyBetweenParts(const QString& text) {
  QString result;
  result.reserve(text.size() * 2);
  // True only after an earlier character has started a path, so looking at `text[i - 1]` below
  // stays in range.
  bool inPath = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!inPath && startsPath(text, i)) {
      inPath = true;
    } else if (inPath && endsPath(c)) {
      inPath = false;
    } else if (inPath && text[i - 1] != QLatin1Char('/') && text[i - 1] != kWordJoiner && c != kWordJoiner) {
      // "/a-b/c" gets joiners before '-', 'b' and the second '/', but none before 'a' or 'c'.
      result += kWordJoiner;
    }
    result += c;
  }
  return result;
}

QString withoutWordJoiners(QString text) {
  text.remove(kWordJoiner);
  return text;
}

}  // namespace vex::app
