#include "annotation/render/text_wrap.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace vex::annotation {

QStringView withoutTrailingSpaces(QStringView line) {
  qsizetype n = line.size();
  while (n > 0 && line.at(n - 1).isSpace()) --n;
  return line.first(n);
}

namespace {

// The next boundary of the finder's kind after `from` (a break opportunity
// for line breaks), the string's end at the latest.
qsizetype nextBoundary(QTextBoundaryFinder& finder, qsizetype from) {
  finder.setPosition(from);
  while (true) {
    const qsizetype at = finder.toNextBoundary();
    if (at < 0) return finder.string().size();
    if (finder.type() != QTextBoundaryFinder::Line || (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity))
      return at;
  }
}

}  // namespace

std::vector<WrappedLine> wrapParagraph(const QString& paragraph, double room, const TextWidthFunction& width) {
  const qsizetype n = paragraph.size();
  const QStringView text(paragraph);
  const auto fits = [&](qsizetype from, qsizetype to) {
    return width(withoutTrailingSpaces(text.sliced(from, to - from))) <= room;
  };
  if (n == 0 || !std::isfinite(room) || fits(0, n)) return {{0, n}};
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, paragraph);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, paragraph);
  std::vector<WrappedLine> out;
  qsizetype start = 0;
  while (start < n) {
    if (fits(start, n)) {
      out.push_back({start, n - start});
      break;
    }
    // The farthest break whose line fits; the widths grow with the line, so
    // the first break that does not fit ends the search.
    qsizetype end = -1;
    for (qsizetype at = nextBoundary(lines, start); at < n && fits(start, at); at = nextBoundary(lines, at)) end = at;
    if (end < 0) {
      // A piece wider than the room: as many characters as fit, at least one.
      end = nextBoundary(graphemes, start);
      for (qsizetype at = nextBoundary(graphemes, end); at <= n && fits(start, at); at = nextBoundary(graphemes, at)) {
        end = at;
        if (at == n) break;
      }
    }
    out.push_back({start, end - start});
    start = end;
  }
  return out;
}

}  // namespace vex::annotation
