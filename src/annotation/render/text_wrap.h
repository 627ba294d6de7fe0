#pragma once
// Where a paragraph of a text item breaks into lines: greedily at the places
// a line may break (after a space, between Chinese characters, the Unicode
// line-breaking rules), a piece wider than the room by characters. The
// measure of a text's box, the renderer and the inline editor take their
// lines from here, so the editor, the finished item and the copy show the
// same lines.

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace vex::annotation {

struct WrappedLine {
  qsizetype start = 0;
  qsizetype length = 0;
  bool operator==(const WrappedLine&) const = default;
};

// The width of a piece of text, in the units of the room.
using TextWidthFunction = std::function<double(QStringView)>;

// The lines of `paragraph` (no line feed in it) in a room `room` wide. A
// line's spaces at its end hang past the room; every line holds at least one
// character (a whole surrogate pair or cluster), however narrow the room. An
// empty paragraph is one empty line; an infinite room never breaks.
std::vector<WrappedLine> wrapParagraph(const QString& paragraph, double room, const TextWidthFunction& width);

// The piece of a line without the spaces at its end.
QStringView withoutTrailingSpaces(QStringView line);

}  // namespace vex::annotation
