#include "annotation/editor/given_lines_text_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace vex::annotation {

bool fillLineWithCharacters(QTextLine& line, int length) {
  // The columns a line is asked for are counted in glyphs: a few tries bring
  // the characters to the count wanted.
  int columns = std::max(length, 1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    line.setNumColumns(columns);
    const int got = line.textLength();
    if (got == length) return true;
    const int next = std::max(columns + (length - got), 1);
    if (next == columns) break;
    columns = next;
  }
  return line.textLength() == length;
}

GivenLinesTextLayout::GivenLinesTextLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}

void GivenLinesTextLayout::setLineBreaker(LineBreaker breaker) {
  breaker_ = std::move(breaker);
  layOut();
}

void GivenLinesTextLayout::documentChanged(int, int, int) { layOut(); }

void GivenLinesTextLayout::layOut() {
  QTextDocument* doc = document();
  QTextOption option = doc->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAnywhere);
  // Every line one line spacing of the text's font below the last, as the
  // finished text's lines are, whatever fallback font (a Chinese one) a line
  // also uses.
  const double pitch = QFontMetricsF(doc->defaultFont()).lineSpacing();
  double y = 0, widest = 0;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    QTextLayout* layout = block.layout();
    layout->setTextOption(option);
    // The text as laid out: the input method's text being composed included.
    QString text = block.text();
    if (!layout->preeditAreaText().isEmpty())
      text.insert(std::clamp(layout->preeditAreaPosition(), 0, int(text.size())), layout->preeditAreaText());
    const std::vector<WrappedLine> pieces =
        breaker_ ? breaker_(text) : std::vector<WrappedLine>{{0, text.size()}};
    layout->beginLayout();
    double top = 0;
    const auto place = [&](QTextLine& line) {
      line.setPosition(QPointF(0, top));
      top += pitch;
      widest = std::max({widest, line.naturalTextWidth(), line.horizontalAdvance()});
    };
    for (const WrappedLine& piece : pieces) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      fillLineWithCharacters(line, int(piece.length));
      place(line);
    }
    // Whatever the breaker left (it never should) goes on one more line.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setNumColumns(INT_MAX);
      place(line);
    }
    layout->endLayout();
    layout->setPosition(QPointF(0, y));
    y += top;
  }
  // Room for the caret after the last character.
  const QSizeF size(widest + 2, y);
  const bool changed = size != size_;
  size_ = size;
  if (changed) emit documentSizeChanged(size_);
  emit update();
}

QRectF GivenLinesTextLayout::frameBoundingRect(QTextFrame*) const { return {QPointF(0, 0), size_}; }

QRectF GivenLinesTextLayout::blockBoundingRect(const QTextBlock& block) const {
  if (!block.isValid()) return {};
  const QTextLayout* layout = block.layout();
  const double pitch = QFontMetricsF(document()->defaultFont()).lineSpacing();
  return {layout->position(), QSizeF(size_.width(), pitch * std::max(layout->lineCount(), 1))};
}

int GivenLinesTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
  if (accuracy == Qt::ExactHit && !QRectF(QPointF(0, 0), size_).contains(point)) return -1;
  QTextBlock block = document()->begin();
  // The block and line nearest the point from above.
  for (QTextBlock next = block.next(); next.isValid() && next.layout()->position().y() <= point.y(); next = next.next())
    block = next;
  if (!block.isValid()) return -1;
  const QTextLayout* layout = block.layout();
  const QPointF local = point - layout->position();
  int index = 0;
  while (index + 1 < layout->lineCount() && layout->lineAt(index + 1).y() <= local.y()) ++index;
  if (layout->lineCount() == 0) return block.position();
  return block.position() + layout->lineAt(index).xToCursor(local.x());
}

void GivenLinesTextLayout::draw(QPainter* painter, const PaintContext& context) {
  painter->save();
  painter->setPen(context.palette.color(QPalette::Text));
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    QTextLayout* layout = block.layout();
    const int start = block.position(), length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection& selection : context.selections) {
      const int from = std::max(selection.cursor.selectionStart() - start, 0);
      const int to = std::min(selection.cursor.selectionEnd() - start, length);
      if (to > from) selections.append({from, to - from, selection.format});
    }
    layout->draw(painter, QPointF(0, 0), selections);
    int caret = -1;
    if (context.cursorPosition < -1) {
      // A caret inside the text being composed, counted from its start.
      if (!layout->preeditAreaText().isEmpty())
        caret = layout->preeditAreaPosition() - (context.cursorPosition + 2);
    } else if (context.cursorPosition >= start && context.cursorPosition < start + length) {
      caret = context.cursorPosition - start;
    }
    if (caret >= 0) layout->drawCursor(painter, QPointF(0, 0), caret, std::max(property("cursorWidth").toInt(), 1));
  }
  painter->restore();
}

}  // namespace vex::annotation
