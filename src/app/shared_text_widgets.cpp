/*
 * Fits one line of text into a box and paints it, and turns the key and focus events of a small
 * editor into a single commit or cancel. Drawing computes the layout afresh against the painter's
 * own device, so the measured and painted sizes agree; a caller that asks for the layout itself
 * gets the same numbers only with the same device. In the editor, keys, focus loss and direct
 * calls all end in one finishing method, whose flag lets the first through and drops the rest.
 */
#include "app/shared_text_widgets.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vex::app {

namespace {

// A smaller requested size is raised to this, and text that still does not fit at this size is
// drawn at it anyway.
constexpr double kMinimumFontSize = 4;

struct Measure {
  double width, ascent, descent;
};

Measure measure(const QString& text, const QFont& font, const QPaintDevice* device) {
  const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
  return {metrics.horizontalAdvance(text), metrics.ascent(), metrics.descent()};
}

}  // namespace

QFont fontAtDesignSize(const QFont& font, double size, const QPaintDevice* device) {
  QFont sized = font;
  // Point sizes scale with the device's DPI; converting once through the
  // device's logical DPI makes the size the same on a screen and an image.
  const double dpi = device ? device->logicalDpiY() : 72.0;
  // A point is dpi / 72 pixels, so this factor cancels the DPI: size 12 at 96 dpi becomes 9
  // points, which is 12 pixels again. Without a device the size passes through unchanged. The
  // floor of 0.1 is there because Qt refuses a point size of zero or less.
  sized.setPointSizeF(std::max(size, 0.1) * 72.0 / dpi);
  return sized;
}

void VexmoraCenteredTextLayer::setBounds(const QRectF& bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  if (needsDisplay_) needsDisplay_();
}

CenteredTextLayout VexmoraCenteredTextLayer::layout(const QPaintDevice* device) const {
  CenteredTextLayout out;
  if (string_.isEmpty()) return out;
  const QFont base = font_ ? *font_ : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  double size = std::max(fontSize_, kMinimumFontSize);
  Measure m = measure(string_, fontAtDesignSize(base, size, device), device);

  const double W = bounds_.width(), H = bounds_.height();
  // Leaves a margin of 2 at each side and 1 above and below; the floor of 1 keeps the ratios
  // positive for an empty box.
  const double roomW = std::max(W - 4, 1.0), roomH = std::max(H - 2, 1.0);
  if ((m.width > roomW || m.ascent + m.descent > roomH) && size > kMinimumFontSize) {
    const double ratioW = m.width > 0 ? roomW / m.width : 1.0;
    const double ratioH = (m.ascent + m.descent) > 0 ? roomH / (m.ascent + m.descent) : 1.0;
    // Rounds down to a tenth so that rounding does not undo the fit: text 130 wide at size 12 in a
    // box 100 wide has room for 96, and 12 * 96 / 130 = 8.86 becomes 8.8.
    double shrunk = std::floor(size * std::min(ratioW, ratioH) * 10) / 10;
    size = std::clamp(shrunk, kMinimumFontSize, size);
    // Measured again rather than scaled, since font metrics do not shrink exactly in step with the
    // size.
    m = measure(string_, fontAtDesignSize(base, size, device), device);
  }

  double x;
  switch (alignment_) {
    case TextAlignmentMode::Left: x = 2; break;
    case TextAlignmentMode::Right: x = W - m.width - 2; break;
    default: x = std::floor((W - m.width) / 2); break;
  }
  out.drawn = true;
  out.fontSize = size;
  // Text wider than the box gives a negative x when centred or right-aligned; holding it at 2
  // keeps the beginning in view and lets the end run over.
  out.x = std::max(x, 2.0);
  // Half the spare height lies below the descent: with H 20, ascent 11 and descent 3 the baseline
  // is 3 + 3 = 6 up from the bottom, so it is painted 14 below the top. The second term keeps the
  // descent inside the bottom edge when the line is taller than the box.
  out.baselineY = std::max(std::floor((H - (m.ascent + m.descent)) / 2 + m.descent), m.descent + 1);
  out.width = m.width;
  out.ascent = m.ascent;
  out.descent = m.descent;
  return out;
}

void VexmoraCenteredTextLayer::drawInContext(QPainter& painter) const {
  const CenteredTextLayout l = layout(painter.device());
  if (!l.drawn) return;
  const QFont base = font_ ? *font_ : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  painter.save();
  painter.setFont(fontAtDesignSize(base, l.fontSize, painter.device()));
  painter.setPen(color_ ? *color_ : QColor(Qt::white));
  // The layout measures up from the bottom; the painter counts down from the top.
  painter.drawText(QPointF(bounds_.left() + l.x, bounds_.top() + bounds_.height() - l.baselineY),
                   string_);
  painter.restore();
}

QRectF vexmoraCenteredContentRectForBounds(const QRectF& bounds, const QFont& font) {
  const QFontMetricsF metrics(font);
  const double lineHeight =
      std::min(std::ceil(metrics.ascent() + metrics.descent() + std::max(metrics.leading(), 0.0)),
               bounds.height());
  if (bounds.height() <= lineHeight) return bounds;
  QRectF r = bounds;
  r.moveTop(bounds.top() + std::floor((bounds.height() - lineHeight) / 2));
  r.setHeight(lineHeight);
  return r;
}

VexmoraInlineEditField::VexmoraInlineEditField(const QRect& frame, const QString& value,
                                               CommitHandler commit, CancelHandler cancel,
                                               QWidget* parent)
    : QLineEdit(parent), commitHandler_(std::move(commit)), cancelHandler_(std::move(cancel)) {
  setGeometry(frame);
  setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  QFont font = QGuiApplication::font();
  font.setPixelSize(13);
  setFont(font);
  setFrame(true);
  setText(value);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // Typing (not a programmatic change) starts the editing session.
  connect(this, &QLineEdit::textEdited, this, [this] { editingSessionStarted_ = true; });
}

void VexmoraInlineEditField::finishAcceptingValue(bool accept) {
  if (finishing_) return;
  // Set before the handler runs, because a handler that hides or removes the field can take its
  // focus away and so call this again. It is not reset, so a field serves one edit.
  finishing_ = true;
  if (accept) {
    if (commitHandler_) commitHandler_(text());
  } else if (cancelHandler_) {
    cancelHandler_();
  }
}

// Return and Enter do not reach QLineEdit, so its returnPressed signal does not fire for them.
void VexmoraInlineEditField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finishAcceptingValue(true);
      event->accept();
      return;
    case Qt::Key_Escape:
      finishAcceptingValue(false);
      event->accept();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

// A focus loss before any typing runs neither handler and leaves the field open.
void VexmoraInlineEditField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Leaving the field after typing accepts the value.
  if (editingSessionStarted_) finishAcceptingValue(true);
}

void VexmoraInlineEditField::mousePressEvent(QMouseEvent* event) {
  if (needsPanelToBecomeKey() && window() && !window()->isActiveWindow()) {
    window()->activateWindow();
  }
  setFocus(Qt::MouseFocusReason);
  QLineEdit::mousePressEvent(event);
}

}  // namespace vex::app
