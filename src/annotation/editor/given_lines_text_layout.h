#pragma once
// The layout of the inline editor's plain text: each paragraph in the lines a
// line breaker gives it (the finished item's lines, textBoxLines), never
// wrapped by the editor's own width, so that the text being typed breaks
// where the finished text will. Lines follow one another at the font's line
// spacing, as the finished text's do.

#include <QAbstractTextDocumentLayout>
#include <QSizeF>

#include <functional>
#include <vector>

#include "annotation/render/text_wrap.h"

class QTextLine;

namespace vex::annotation {

class GivenLinesTextLayout final : public QAbstractTextDocumentLayout {
 public:
  using LineBreaker = std::function<std::vector<WrappedLine>(const QString& paragraph)>;
  explicit GivenLinesTextLayout(QTextDocument* document);

  // Lays the text out again in the breaker's lines (none: one line a paragraph).
  void setLineBreaker(LineBreaker breaker);

  void draw(QPainter* painter, const PaintContext& context) override;
  int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
  int pageCount() const override { return 1; }
  QSizeF documentSize() const override { return size_; }
  QRectF frameBoundingRect(QTextFrame* frame) const override;
  QRectF blockBoundingRect(const QTextBlock& block) const override;

 protected:
  void documentChanged(int from, int charsRemoved, int charsAdded) override;

 private:
  void layOut();

  LineBreaker breaker_;
  QSizeF size_;
};

// Fills `line` with exactly `length` characters of its layout where the
// layout lets it (a ligature counts as one glyph where the count is of
// glyphs); answers whether it holds that many.
bool fillLineWithCharacters(QTextLine& line, int length);

}  // namespace vex::annotation
