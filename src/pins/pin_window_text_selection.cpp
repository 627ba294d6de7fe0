// Caret text selection on a rendered text card: a press on the text sets a
// caret, a drag extends the selection over the laid-out pieces the renderer
// reported, and the selection is highlighted piece by piece and copied.
#include "pins/pin_window.h"

#include "pins/model/text_card_selection.h"

#include <QPainter>

#include <algorithm>

namespace vex::pins {

using history::VexmoraPinContentData;
using history::VexmoraPinTextLayout;
using history::kPinContentText;

namespace {

// Turns pointer positions on a text card into a character range, then highlights or returns that
// range. A selection is an anchor and a focus held in state_, both indexes into the layout's text,
// and equal values mean nothing is selected. A press sets both, a drag moves only the focus, and
// the end of the drag leaves the range in place. The layout is decoded again from the pin's
// content on each use, and highlight rectangles are computed from the picture's present position
// at each paint.
CardRect toCardRect(const QRectF& r) { return CardRect{r.x(), r.y(), r.width(), r.height()}; }

// Gives nothing unless the content is text with a layout whose sizes pass validation and whose
// glyph records decode. Sizes are checked before the records are read. The text length is in
// QString units, the same units selectedText() cuts by.
std::optional<CardTextLayoutView> layoutView(const std::optional<VexmoraPinContentData>& content) {
  if (!content || content->kind != kPinContentText || !content->textLayout) return std::nullopt;
  const VexmoraPinTextLayout& layout = *content->textLayout;
  if (!cardTextLayoutIsValid(size_t(layout.text.size()), size_t(layout.glyphData.size()), layout.sourceSize.width(),
                             layout.sourceSize.height()))
    return std::nullopt;
  auto records = glyphRecordsFromData(std::string_view(layout.glyphData.constData(), size_t(layout.glyphData.size())));
  if (!records) return std::nullopt;
  return CardTextLayoutView{size_t(layout.text.size()), std::move(*records), layout.sourceSize.width(),
                            layout.sourceSize.height()};
}

}  // namespace

bool PinWindow::textLayoutIsValid() const { return layoutView(content_).has_value(); }

std::optional<std::size_t> PinWindow::textCaretAtViewPoint(const QPointF& widgetPoint, bool clamp) const {
  const auto layout = layoutView(content_);
  if (!layout || image_.isNull()) return std::nullopt;
  return caretAtPoint(*layout, toCardRect(imageRectInWidget()), widgetPoint.x(), widgetPoint.y(), clamp);
}

bool PinWindow::beginTextSelectionAtViewPoint(const QPointF& widgetPoint) {
  if (state_.thumbnailActive) return false;
  // Not clamped, so a press away from the text starts no selection and leaves an earlier one as it
  // was.
  const auto caret = textCaretAtViewPoint(widgetPoint, false);
  if (!caret) return false;
  // Ends the zoom so that the picture does not keep moving under the pointer during the drag.
  stopZoomAnimation();
  // Anchor and focus start equal, an empty selection until the drag reaches another caret.
  state_.textSelectionAnchor = state_.textSelectionFocus = *caret;
  state_.textSelectionActive = true;
  refreshTextSelectionLayer();
  setCursor(Qt::IBeamCursor);
  return true;
}

void PinWindow::updateTextSelectionAtViewPoint(const QPointF& widgetPoint) {
  if (!state_.textSelectionActive) return;
  // Beyond the picture's edge the selection runs to the nearest piece.
  const auto caret = textCaretAtViewPoint(widgetPoint, true);
  // A move within the same caret position needs no repaint.
  if (!caret || *caret == state_.textSelectionFocus) return;
  state_.textSelectionFocus = *caret;
  refreshTextSelectionLayer();
}

// Ends only the drag; the anchor and focus stay, so the range can still be painted and copied.
void PinWindow::endTextSelection() { state_.textSelectionActive = false; }

void PinWindow::clearTextSelection() {
  state_.textSelectionActive = false;
  // An empty selection draws nothing, so it is left as it is and no repaint is asked for.
  if (state_.textSelectionAnchor != state_.textSelectionFocus) {
    state_.textSelectionAnchor = state_.textSelectionFocus = 0;
    refreshTextSelectionLayer();
  }
}

QString PinWindow::selectedText() const {
  if (!textLayoutIsValid() || state_.textSelectionAnchor == state_.textSelectionFocus) return {};
  const QString& text = content_->textLayout->text;
  // A drag may run backwards: anchor 9 and focus 4 give start 4 and end 9, five units of text.
  const std::size_t start = std::min(state_.textSelectionAnchor, state_.textSelectionFocus);
  // The end is held to the text's length. A range of 12 to 20 over 10 units becomes 12 to 10,
  // which the next test turns into an empty result.
  const std::size_t end = std::min(std::max(state_.textSelectionAnchor, state_.textSelectionFocus), size_t(text.size()));
  if (start >= end) return {};
  return text.mid(qsizetype(start), qsizetype(end - start));
}

void PinWindow::refreshTextSelectionLayer() {
  // The highlight follows the picture's place on every paint (zoom, resize).
  update();
}

std::vector<QRectF> PinWindow::textSelectionRects() const {
  std::vector<QRectF> rects;
  const auto layout = layoutView(content_);
  if (!layout || image_.isNull() || state_.textSelectionAnchor == state_.textSelectionFocus) return rects;
  const std::size_t start = std::min(state_.textSelectionAnchor, state_.textSelectionFocus);
  const std::size_t end = std::max(state_.textSelectionAnchor, state_.textSelectionFocus);
  for (const CardRect& r : selectionHighlight(*layout, toCardRect(imageRectInWidget()), start, end)) {
    rects.emplace_back(r.x, r.y, r.width, r.height);
  }
  return rects;
}

void PinWindow::paintTextSelection(QPainter& painter) const {
  if (state_.thumbnailActive) return;
  const std::vector<QRectF> rects = textSelectionRects();
  if (rects.empty()) return;
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgbF(0.22f, 0.57f, 1.0f, 0.43f));
  for (const QRectF& r : rects) painter.drawRect(r);
  painter.restore();
}

// Returns whether the point was inside, not whether a result was written: with clamp set, an
// outside point stores the nearest edge position and still returns false.
bool PinWindow::viewPointToImagePoint(const QPointF& widgetPoint, QPointF* imagePoint, bool clamp) const {
  const QRectF f = imageRectInWidget();
  // The sizes are divisors below, so an empty rectangle is refused first.
  if (!imagePoint || image_.isNull() || f.width() <= 0 || f.height() <= 0) return false;
  const bool inside = f.contains(widgetPoint);
  if (!inside && !clamp) return false;
  // The edges count as inside, so the right edge maps to the image's full width, one past its last
  // pixel column. With the picture 100 wide from x = 20 and an image of 400 pixels, x = 45 gives
  // 100.
  const double px = std::clamp(widgetPoint.x(), f.left(), f.right());
  const double py = std::clamp(widgetPoint.y(), f.top(), f.bottom());
  // Pixel coordinates with the origin at the image's lower-left corner.
  *imagePoint = QPointF((px - f.left()) * image_.width() / f.width(), (f.bottom() - py) * image_.height() / f.height());
  return inside;
}

}  // namespace vex::pins
