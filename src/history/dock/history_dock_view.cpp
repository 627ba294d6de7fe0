/*
 * Draws one page of history cards and turns pointer and key events into calls on the controller. A
 * page comes in through setPage, and its pictures may follow later through setThumbnailAt. hoverAt
 * works out the hover state from a point; painting reads that state, and a mouse press uses it to
 * decide which buttons are live. Painting and hit testing take their rectangles from the same
 * layout functions, which keeps what is seen and what is hit together. Some paths change the hover
 * without telling the controller, so the two can differ until the next hover change.
 */
#include "history/dock/history_dock_view.h"

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "history/dock/history_dock.h"
#include "history/dock/history_dock_layout.h"

#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vex::history {

using namespace vex::history::dock;

namespace {

QRectF toQt(const DockRect& r) { return QRectF(r.x, r.y, r.width, r.height); }

// A design size in device-independent pixels, whatever the device's DPI.
QFont dockFont(const QWidget* widget, double size, QFont::Weight weight) {
  // Turns pixels into points, which Qt turns back into pixels with the same DPI: size 14 at 96 DPI
  // gives 10.5 points, that is 14 pixels again. The lower bound of 1 keeps a DPI of 0 from
  // dividing by zero.
  QFont font = widget->font();
  font.setPointSizeF(size * 72.0 / std::max(1, widget->logicalDpiY()));
  font.setWeight(weight);
  return font;
}

QColor white(double level, double alpha) {
  return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

void fillPill(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, color);
}

}  // namespace

bool isDockSearchKey(int key, Qt::KeyboardModifiers modifiers) {
  // The mask drops flags such as the keypad's, which would otherwise spoil the exact comparison
  // below; Ctrl+Shift+F still fails because Shift stays in the mask.
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return key == Qt::Key_F && (held == Qt::MetaModifier || held == Qt::ControlModifier);
}

VexmoraHistoryDockView::VexmoraHistoryDockView(VexmoraHistoryDock* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
}

void VexmoraHistoryDockView::setPage(const QList<VexmoraCaptureHistoryEntry>& entries, const QList<QImage>& thumbnails,
                                     bool hasPrevious, bool hasNext, const QList<bool>& damaged) {
  entries_ = entries;
  thumbnails_ = thumbnails;
  damaged_ = damaged;
  // Pads a short list with false and cuts a long one, so there is one flag per entry. thumbnails_
  // gets no such treatment, which is why its readers check the index.
  damaged_.resize(entries_.size(), false);
  hasPrevious_ = hasPrevious;
  hasNext_ = hasNext;
  // Resets the hover without telling the controller, unlike setHoveredIndex. The old index would
  // otherwise point into the new page; hoverUnderPointer can pick up the card now under a resting
  // pointer.
  hovered_.reset();
  cardCloseHovered_ = dockActionsVisible_ = false;
  closeHovered_ = pageUpHovered_ = pageDownHovered_ = deleteHovered_ = false;
  update();
}

void VexmoraHistoryDockView::setThumbnailAt(qsizetype index, const QImage& thumbnail, bool damaged) {
  // A late thumbnail may name a slot the current page lacks; it is dropped.
  if (index < 0 || index >= thumbnails_.size()) return;
  thumbnails_[index] = thumbnail;
  if (index < damaged_.size()) damaged_[index] = damaged;
  update(toQt(cardRectAtIndex(std::size_t(index))).toAlignedRect());
}

void VexmoraHistoryDockView::setHoveredIndex(std::optional<std::size_t> index) {
  // The early return spares the controller repeated notices for the same card. hovered_ is stored
  // before the call, so a controller that asks hoveredIndex() from within it sees the new value.
  if (index == hovered_) return;
  hovered_ = index;
  if (controller_) controller_->hoveredIndexDidChange(index);
  update();
}

void VexmoraHistoryDockView::clearHover() {
  hovered_.reset();
  cardCloseHovered_ = dockActionsVisible_ = false;
  closeHovered_ = pageUpHovered_ = pageDownHovered_ = deleteHovered_ = false;
  update();
}

void VexmoraHistoryDockView::setPageHover(bool up, bool down) {
  pageUpHovered_ = up;
  pageDownHovered_ = down;
  update();
}

void VexmoraHistoryDockView::mouseMoveEvent(QMouseEvent* event) { hoverAt(event->position()); }

void VexmoraHistoryDockView::hoverUnderPointer() {
  if (!isVisible()) return;
  const QPoint p = mapFromGlobal(QCursor::pos());
  if (rect().contains(p)) hoverAt(QPointF(p));
}

void VexmoraHistoryDockView::hoverAt(QPointF p) {
  const double w = width(), h = height();
  std::optional<std::size_t> index = indexAtPoint(p.x(), p.y(), std::size_t(entries_.size()));
  // A point on no card still counts as the hovered card while it is on that card's delete button,
  // so reaching for the button does not make it vanish.
  if (!index && hovered_ && cardCloseRectAtIndex(*hovered_).contains(p.x(), p.y())) index = hovered_;
  const bool before[6] = {cardCloseHovered_, dockActionsVisible_, closeHovered_,
                          pageUpHovered_,    pageDownHovered_,    deleteHovered_};
  if (index) {
    cardCloseHovered_ = cardCloseRectAtIndex(*index).contains(p.x(), p.y());
    // Card and dock buttons exclude each other: on a card every dock flag goes false, which also
    // keeps a press there from reaching a dock button.
    dockActionsVisible_ = closeHovered_ = pageUpHovered_ = pageDownHovered_ = deleteHovered_ = false;
  } else {
    cardCloseHovered_ = false;
    dockActionsVisible_ = true;
    closeHovered_ = dockCloseRect(w).contains(p.x(), p.y());
    pageUpHovered_ = dockPageUpRect(w).contains(p.x(), p.y());
    pageDownHovered_ = dockPageDownRect(w).contains(p.x(), p.y());
    deleteHovered_ = dockDeleteRect(w, h).contains(p.x(), p.y());
  }
  const bool after[6] = {cardCloseHovered_, dockActionsVisible_, closeHovered_,
                         pageUpHovered_,    pageDownHovered_,    deleteHovered_};
  // setHoveredIndex repaints by itself; the flags need their own update when the card stays the
  // same, for example on moving from the card onto its delete button.
  if (index != hovered_) {
    setHoveredIndex(index);
  } else if (!std::equal(std::begin(before), std::end(before), std::begin(after))) {
    update();
  }
}

void VexmoraHistoryDockView::leaveEvent(QEvent*) {
  // A leave may be reported late, after the dock closed under the pointer and
  // opened again at once (no enter need follow): with the pointer still on
  // the view it is no leave. Nothing of ours stands over the dock.
  if (isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))) return;
  cardCloseHovered_ = dockActionsVisible_ = false;
  closeHovered_ = pageUpHovered_ = pageDownHovered_ = deleteHovered_ = false;
  // setHoveredIndex returns without a repaint when no card was hovered, so the cleared dock flags
  // need the direct update.
  if (hovered_) {
    setHoveredIndex(std::nullopt);
  } else {
    update();
  }
}

void VexmoraHistoryDockView::mousePressEvent(QMouseEvent* event) {
  if (!controller_ || event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  const double w = width(), h = height();
  // Rectangles are tested again at the press position, but dock buttons count only when the last
  // hover made them visible.
  if (dockActionsVisible_) {
    if (dockCloseRect(w).contains(p.x(), p.y())) return controller_->closePanel();
    if (dockPageUpRect(w).contains(p.x(), p.y())) return controller_->changePage(-1);
    if (dockPageDownRect(w).contains(p.x(), p.y())) return controller_->changePage(1);
    if (dockDeleteRect(w, h).contains(p.x(), p.y())) return controller_->clearHistory();
  }
  // Tested before the card itself: where the button lies over the card, a press would otherwise
  // pin the entry instead of deleting it.
  if (hovered_ && cardCloseRectAtIndex(*hovered_).contains(p.x(), p.y())) {
    return controller_->deleteEntryAtIndex(*hovered_);
  }
  if (const auto index = indexAtPoint(p.x(), p.y(), std::size_t(entries_.size()))) {
    controller_->pinEntryAtIndex(*index);
  }
}

void VexmoraHistoryDockView::keyPressEvent(QKeyEvent* event) {
  if (!controller_) return QWidget::keyPressEvent(event);
  // Must precede the modifier test below, which would pass Ctrl+F on to the base class.
  if (isDockSearchKey(event->key(), event->modifiers())) return controller_->showSearch();
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return QWidget::keyPressEvent(event);
  const QString text = event->text().toLower();
  if (event->key() == Qt::Key_Up || text == QLatin1String("w")) return controller_->changePage(-1);
  if (event->key() == Qt::Key_Down || text == QLatin1String("s")) return controller_->changePage(1);
  QWidget::keyPressEvent(event);
}

void VexmoraHistoryDockView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Source mode writes the transparent pixels as they are; blended with SourceOver they would
  // leave the old content in place. The translucent background then goes on a cleared surface.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  fillPill(painter, QRectF(rect()), kDockCornerRadius, white(0.09, 0.88));
  if (entries_.isEmpty()) {
    painter.setFont(dockFont(this, 14, QFont::Normal));
    painter.setPen(Qt::white);
    const QString text = app::localizedText(QStringLiteral("暂无历史记录"));
    const QFontMetricsF metrics(painter.font());
    // Whole-pixel origin for the centred text: 84 wide in a view of 201 gives floor(58.5) = 58.
    // drawText at a point expects the baseline, hence the added ascent.
    const double x = std::floor((width() - metrics.horizontalAdvance(text)) / 2);
    const double y = std::floor((height() - metrics.height()) / 2);
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
    app::reportDrawnTextAt(QStringLiteral("history-dock"), painter.font(), QPointF(x, y + metrics.ascent()), text,
                           QRectF(rect()).adjusted(12, 0, -12, 0));
  }
  for (qsizetype i = 0; i < entries_.size(); ++i) paintCard(painter, i);
  if (dockActionsVisible_) paintDockButtons(painter);
}

void VexmoraHistoryDockView::paintCard(QPainter& painter, qsizetype i) {
  const QRectF card = toQt(cardRectAtIndex(std::size_t(i)));
  QPainterPath rounded;
  rounded.addRoundedRect(card, 11, 11);
  painter.fillPath(rounded, white(0.2, 1));
  // A missing picture is a null image: the card stays plain grey until one arrives, or says it is
  // damaged.
  const QImage thumbnail = i < thumbnails_.size() ? thumbnails_[i] : QImage();
  if (!thumbnail.isNull() && thumbnail.width() > 0 && thumbnail.height() > 0) {
    painter.save();
    // Cuts the picture to the card's round corners. The surrounding save and restore end the clip,
    // which would otherwise shave off the outer half of the hover outline.
    painter.setClipPath(rounded);
    const double scale = thumbnailScale(thumbnail.width(), thumbnail.height());
    const QSizeF size(thumbnail.width() * scale, thumbnail.height() * scale);
    const QRectF target(card.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, thumbnail);
    painter.restore();
  } else if (i < damaged_.size() && damaged_[i]) {
    // A picture cut short or emptied: said on the card between the label and
    // the time, wrapped where it needs two lines.
    const QString text = app::localizedText(QStringLiteral("图片已损坏"));
    const QFont font = dockFont(this, 9, QFont::DemiBold);
    // The label pill covers 4 to 20 from the card's top and the time bar the same from its bottom;
    // starting at 22 and losing 44 in height leaves 2 free at both ends.
    const QRectF room(card.x() + 4, card.y() + 22, card.width() - 8, card.height() - 44);
    painter.setFont(font);
    painter.setPen(white(0.96, 1));
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    painter.drawText(room, flags, text);
    app::reportDrawnText(QStringLiteral("history-dock/damaged"), font, room, flags, text);
  }
  const bool hovered = hovered_ && *hovered_ == std::size_t(i);
  if (hovered) {
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);
  }
  const VexmoraCaptureHistoryEntry& entry = entries_[i];
  // The type label on its pill at the top left.
  const QString label = app::localizedText(entry.typeLabel.isEmpty() ? QStringLiteral("图片") : entry.typeLabel);
  const QFont labelFont = dockFont(this, 8.5, QFont::DemiBold);
  const QFontMetricsF labelMetrics(labelFont);
  const QRectF pill(card.x() + 4, card.y() + 4, typeLabelPillWidth(labelMetrics.horizontalAdvance(label)), 16);
  fillPill(painter, pill, 6, white(0.05, 0.86));
  painter.setFont(labelFont);
  painter.setPen(Qt::white);
  painter.drawText(pill, Qt::AlignCenter, label);
  app::reportDrawnText(QStringLiteral("history-dock/type"), labelFont, pill.intersected(card), Qt::AlignCenter, label);
  // The time bar along the bottom.
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(entry.createdUnixMilliseconds).toLocalTime();
  const LocalTime parts{local.date().month(), local.date().day(), local.time().hour(), local.time().minute(),
                        local.time().second()};
  // No label, no bar: cardTimeLabel may return nothing. The text uses the white pen left from the
  // type label, since fillPill does not touch it.
  if (const auto time = cardTimeLabel(entry.createdUnixMilliseconds, parts)) {
    const QRectF bar(card.x() + 4, card.bottom() - 4 - 16, card.width() - 8, 16);
    fillPill(painter, bar, 6, white(0.05, 0.86));
    QFont timeFont = dockFont(this, 8, QFont::Medium);
    timeFont.setStyleHint(QFont::Monospace);
    painter.setFont(timeFont);
    painter.drawText(bar, Qt::AlignCenter, QString::fromStdString(*time));
  }
  if (hovered) {
    const QRectF button = toQt(cardCloseRectAtIndex(std::size_t(i)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.86f, 0.19f, 0.22f, cardCloseHovered_ ? 0.98f : 0.82f));
    painter.drawEllipse(button);
    painter.setPen(QPen(Qt::white, 1.5));
    const QRectF cross = button.adjusted(5.5, 5.5, -5.5, -5.5);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
  }
}

void VexmoraHistoryDockView::paintDockButtons(QPainter& painter) {
  const double w = width(), h = height();
  // Each icon takes a 16-pixel square in the top right of its layout rectangle, 1 pixel in from
  // both edges; the whole rectangle takes the press. A rectangle at x 100 and 24 wide gives 107 to
  // 123.
  const auto box = [](const DockRect& r) { return QRectF(r.x + r.width - 1 - 16, r.y + 1, 16, 16); };
  // Close.
  const QRectF close = box(dockCloseRect(w));
  if (closeHovered_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.86f, 0.19f, 0.22f, 0.96f));
    painter.drawEllipse(close);
  }
  painter.setPen(QPen(white(0.94, 1), 1.5));
  const QRectF cross = close.adjusted(4.5, 4.5, -4.5, -4.5);
  painter.drawLine(cross.topLeft(), cross.bottomRight());
  painter.drawLine(cross.topRight(), cross.bottomLeft());
  // Page chevrons.
  const auto chevron = [&](const QRectF& b, bool up, bool exists, bool hovered) {
    painter.setPen(QPen(white(0.94, exists ? 0.96 : 0.35), exists && hovered ? 2 : 1.5));
    // The close button may have left a red brush, and drawPath would fill the chevron with it.
    painter.setBrush(Qt::NoBrush);
    const double y1 = up ? 10 : 6, y2 = up ? 6 : 10;
    QPainterPath path(b.topLeft() + QPointF(4, y1));
    path.lineTo(b.topLeft() + QPointF(8, y2));
    path.lineTo(b.topLeft() + QPointF(12, y1));
    painter.drawPath(path);
  };
  chevron(box(dockPageUpRect(w)), true, hasPrevious_, pageUpHovered_);
  chevron(box(dockPageDownRect(w)), false, hasNext_, pageDownHovered_);
  // Clear history: a bin.
  const QRectF bin = box(dockDeleteRect(w, h));
  painter.setPen(QPen(QColor::fromRgbF(0.92f, 0.25f, 0.28f, 1), 1.4));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(bin.x() + 4, bin.y() + 5, 8, 9), 2, 2);
  painter.drawLine(QPointF(bin.x() + 3, bin.y() + 4), QPointF(bin.x() + 13, bin.y() + 4));
  painter.drawLine(QPointF(bin.x() + 6.5, bin.y() + 2.5), QPointF(bin.x() + 9.5, bin.y() + 2.5));
  painter.drawLine(QPointF(bin.x() + 6.5, bin.y() + 7), QPointF(bin.x() + 6.5, bin.y() + 12));
  painter.drawLine(QPointF(bin.x() + 9.5, bin.y() + 7), QPointF(bin.x() + 9.5, bin.y() + 12));
  if (deleteHovered_) {
    // 86 pt, or wider where the text needs it, ending 28 pt from the right.
    const QString tipText = app::localizedText(QStringLiteral("清空所有历史"));
    painter.setFont(dockFont(this, 10, QFont::Normal));
    const double tipWidth = std::max(86.0, std::ceil(QFontMetricsF(painter.font()).horizontalAdvance(tipText)) + 12);
    // On a narrow dock the left edge stops at 4: with w 120 and a tip 92 wide, 120 - 92 - 28 is 0,
    // so 4 wins.
    const QRectF tip(std::max(4.0, w - tipWidth - 6 - 18 - 4), h - 28, tipWidth, 22);
    fillPill(painter, tip, 6, white(0.05, 0.96));
    painter.setPen(Qt::white);
    painter.drawText(tip, Qt::AlignCenter, tipText);
    app::reportDrawnText(QStringLiteral("history-dock/clear-tip"), painter.font(), tip.adjusted(4, 0, -4, 0),
                         Qt::AlignCenter, tipText);
  }
}

}  // namespace vex::history
