/*
 * Draws the variant strip of the toolbar's active action and turns pointer input into tips and
 * commands. The toolbar supplies the action, count, values and marks at each use, and the table
 * functions supply layout and meaning; the view itself keeps just the scroll row and the state of
 * the tip. A move schedules a tip through a single-shot timer, a wheel turn or leaving cancels it,
 * and a left release looks up the command under the pointer and passes it to onAction.
 */
#include "toolbar/pickers/variant_picker_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

#include "annotation/render/text_fonts.h"
#include "app/text/localized_text.h"
#include "toolbar/toolbar_icons.h"
#include "toolbar/toolbar_tip_window.h"
#include "toolbar/toolbar_window.h"
#include "toolbar/pickers/variant_picker_table.h"

namespace vex::toolbar {

namespace {

const QColor kSelectionBlue = QColor::fromRgbF(0.18f, 0.5f, 1.0f);

QColor grey(double white, double alpha = 1) { return QColor::fromRgbF(float(white), float(white), float(white), float(alpha)); }

ToolbarActionId actionOf(const ToolbarWindow* toolbar) { return toolbar ? toolbar->activeAction() : ToolbarActionId::None; }

// A small picture of device frame `value` in an 18 x 18 cell.
void drawShellPreview(QPainter& p, const QRectF& cell, int64_t value, bool selected) {
  const QColor color = selected ? kSelectionBlue : grey(0.3);
  if (value == 0) {
    const QRectF square = cell.adjusted(3.24, 3.24, -3.24, -3.24);
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(square);
    p.setPen(QPen(color, 1.6));
    p.drawLine(QPointF(square.left() + 0.15 * square.width(), square.bottom() - 0.15 * square.height()),
               QPointF(square.left() + 0.85 * square.width(), square.bottom() - 0.85 * square.height()));
    return;
  }
  // Size and offsets of the body, the offsets as fractions of the 18-point cell. Each set centres
  // its body: for values 1 to 6 the left gap is 0.28 * 18 = 5.04, and 18 - 5.04 - 7.92 leaves the
  // same 5.04 on the right.
  double w = 12.96, h = 11.52, left = 0.14, above = 0.18;
  if (value >= 1 && value <= 6) w = 7.92, h = 14.4, left = 0.28, above = 0.10;
  else if (value >= 7 && value <= 12) w = 13.68, h = 10.08, left = 0.12, above = 0.22;
  const QRectF body(cell.left() + left * 18, cell.bottom() - above * 18 - h, w, h);
  // Even values from 2 to 16 get a dark body. It stays dark when selected, so there the blue shows
  // in the outline.
  const bool dark = value >= 2 && value <= 16 && value % 2 == 0;
  p.fillRect(body, dark ? grey(0.16) : color);
  if (value >= 13 && value <= 16) p.fillRect(QRectF(body.left(), body.top(), w, h * 0.22), dark ? grey(0.28) : grey(0.9));
  p.setPen(QPen(color, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(body);
}

}  // namespace

VexmoraVariantPickerView::VexmoraVariantPickerView(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt reports moves only while a button is held, and hovering would schedule no
  // tip.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  tipTimer_.setSingleShot(true);
  tipTimer_.setInterval(kTipDelayMs);
  QObject::connect(&tipTimer_, &QTimer::timeout, this, [this] { showScheduledTip(); });
}

// The tip window is created without a parent, so no parent deletes it. The QPointer is null if the
// window was never made or is already gone, and deleting null does nothing.
VexmoraVariantPickerView::~VexmoraVariantPickerView() { delete tipWindow_.data(); }

int64_t VexmoraVariantPickerView::count() const { return toolbar_ ? toolbar_->variantCount() : 0; }

int64_t VexmoraVariantPickerView::itemAtPoint(const QPointF& point) const {
  return variantItemAtPoint(count(), scrollRow_, point.x(), point.y());
}

std::optional<ToolbarCommand> VexmoraVariantPickerView::commandForItemIndex(int64_t index) const {
  if (!toolbar_ || index < 0 || index >= count()) return std::nullopt;
  return variantCommand(actionOf(toolbar_), index, toolbar_->variantValueAtIndex(index));
}

QString VexmoraVariantPickerView::tipTextForItemIndex(int64_t index) const {
  const auto command = commandForItemIndex(index);
  if (!command) return {};
  const std::string tip = variantTipText(*command);
  return tip.empty() ? QString() : app::localizedText(QString::fromStdString(tip));
}

// Moves within one cell return early, otherwise each of them would restart the delay and the tip
// would wait for a motionless pointer. hideTip resets tipItemIndex_ to -1, so the new index has to
// be stored after that call.
void VexmoraVariantPickerView::scheduleTipForItemIndex(int64_t index) {
  if (index == tipItemIndex_) return;
  hideTip();
  if (index < 0) return;
  tipItemIndex_ = index;
  tipTimer_.start();
}

void VexmoraVariantPickerView::showScheduledTip() {
  const QString text = tipTextForItemIndex(tipItemIndex_);
  // Checked when the timer fires, since the window can be hidden or the variants can change during
  // the delay.
  if (text.isEmpty() || !window() || !window()->isVisible()) {
    hideTip();
    return;
  }
  if (!tipWindow_) tipWindow_ = new ToolbarTipWindow;
  QRectF cell = variantCellRect(tipItemIndex_, count(), scrollRow_);
  if (cell.isEmpty()) cell = QRectF(0, 0, 0, 0);
  tipWindow_->showTipText(text, QRectF(mapToGlobal(cell.topLeft()), cell.size()));
}

void VexmoraVariantPickerView::hideTip() {
  tipTimer_.stop();
  tipItemIndex_ = -1;
  if (tipWindow_) tipWindow_->hide();
}

// Accepting keeps the press from travelling on to the parent widget; the command waits for the
// release.
void VexmoraVariantPickerView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void VexmoraVariantPickerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The cell under the release counts, not the one that was pressed. Gaps give index -1, which
  // yields no command.
  const auto command = commandForItemIndex(itemAtPoint(event->position()));
  if (command && toolbar_ && toolbar_->onAction) toolbar_->onAction(*command);
}

void VexmoraVariantPickerView::mouseMoveEvent(QMouseEvent* event) {
  const int64_t item = itemAtPoint(event->position());
  // The rectangle is that of cell 2, the mosaic separator: x = 3 + 24 * 2 = 51, y = 8. It has to
  // follow any change in variantCellRect.
  const bool separator = toolbar_ && toolbar_->activeAction() == ToolbarActionId::Mosaic &&
                         QRectF(51, 8, 18, 18).contains(event->position());
  setCursor(separator ? Qt::ArrowCursor : Qt::PointingHandCursor);
  scheduleTipForItemIndex(item);
}

void VexmoraVariantPickerView::leaveEvent(QEvent*) { hideTip(); }

void VexmoraVariantPickerView::hideEvent(QHideEvent*) { hideTip(); }

void VexmoraVariantPickerView::wheelEvent(QWheelEvent* event) {
  // Scrolling puts another item under the pointer, so the pending or visible tip no longer fits.
  hideTip();
  const QPointF pixels = event->pixelDelta();
  // Touchpads may report pixel distances; an ordinary wheel leaves them at zero and the angle is
  // used. The table function looks at the sign alone.
  const double delta = std::abs(pixels.y()) > 0.0001 ? pixels.y() : event->angleDelta().y();
  const int64_t next = variantScrollRowAfterWheel(count(), scrollRow_, delta);
  if (next != scrollRow_) {
    scrollRow_ = next;
    update();
  }
  event->accept();
}

void VexmoraVariantPickerView::paintEvent(QPaintEvent*) {
  if (!toolbar_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ToolbarActionId action = actionOf(toolbar_);
  const int64_t n = count();
  const int64_t selected = toolbar_->selectedVariant();
  for (int64_t i = 0; i < n; ++i) {
    const QRectF cell = variantCellRect(i, n, scrollRow_);
    if (cell.isEmpty()) continue;
    const int64_t value = toolbar_->variantValueAtIndex(i);
    const int64_t column = i % kVariantColumns;
    if (action == ToolbarActionId::Mosaic && i == 2) {
      // A thin line in the middle of the 24-point slot: column 2 gives x = 48 + 12 - 0.5 = 59.5.
      // The continue leaves this cell without icon or mark.
      p.fillRect(QRectF(24.0 * column + 12 - 0.5, cell.bottom() - 14, 1, 10), grey(0.8, 0.6));
      continue;
    }
    const bool marked =
        variantCellMarked(action, i, value, selected, toolbar_->mosaicMode(), toolbar_->mosaicPattern());
    if (action == ToolbarActionId::Shell) {
      drawShellPreview(p, cell, value, marked);
      continue;
    }
    const VariantIcon icon = variantIconForCell(action, i, value);
    // Keeps painter settings made while drawing the icon away from the number disc and the cells
    // that follow.
    p.save();
    drawToolbarIcon(p, icon.action, cell, marked, true, icon.variantIndex, true, toolbar_->iconState());
    p.restore();
    if (action == ToolbarActionId::Watermark) {
      // The disc ends at the cell's lower right corner, x 10 to 21 in column 0, and carries the
      // cell index counted from 1.
      const QRectF disc(24.0 * column + 10, cell.bottom() - 11, 11, 11);
      p.setPen(Qt::NoPen);
      p.setBrush(marked ? kSelectionBlue : grey(0.16, 0.92));
      p.drawEllipse(disc);
      p.setPen(Qt::white);
      p.setFont(annotation::fontForDevice(annotation::systemFont(8, true), this));
      p.drawText(disc, Qt::AlignCenter, QString::number(i + 1));
    }
  }
}

}  // namespace vex::toolbar
