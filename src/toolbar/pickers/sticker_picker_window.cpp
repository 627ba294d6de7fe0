/*
 * Shows the built-in and user stickers in a scrolling grid and sends the pressed one to the
 * toolbar as a command. A reload rebuilds the path list, and an index into that list identifies a
 * sticker in hit testing, hovering, the caches and the commands. Thumbnails are read only when a
 * cell is painted, while the larger picture is read on a press or a reload. The window around the
 * view places it by the toolbar's active button.
 */
#include "toolbar/pickers/sticker_picker_window.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

#include "annotation/render/text_fonts.h"
#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"
#include "toolbar/stickers/builtin_sticker_drawings.h"
#include "toolbar/stickers/sticker_image_reading.h"
#include "toolbar/pickers/sticker_picker_layout.h"
#include "toolbar/stickers/sticker_store.h"
#include "app/click_action_delivery.h"
#include "toolbar/toolbar_window.h"

namespace vex::toolbar {

namespace {
constexpr int kStickerPictureMaxSide = 4096;
// Four times the 24-point side of a cell; painting scales the thumbnail into the cell.
constexpr int kThumbnailSide = 96;
}  // namespace

QImage loadStickerImage(const QString& path) {
  return readStickerPicture(path, 0, kStickerPictureMaxSide).image;
}

QStringList builtInStickerPaths() {
  QStringList paths;
  // Resource numbers start at 1. A number without a file is skipped and later stickers move up, so
  // a list index is not always the number minus one.
  for (int n = 1; n <= kBuiltInStickerCount; ++n) {
    const QString path = builtInStickerResourcePath(n);
    if (QFile::exists(path)) paths << path;
  }
  return paths;
}

VexmoraStickerPickerView::VexmoraStickerPickerView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  // No toolbar is set yet, so this first reload fills the list without sending a command. The
  // connection below has the view as its context and ends when the view is destroyed.
  reloadStickers();
  QObject::connect(&stickerStoreNotifier(), &StickerStoreNotifier::didChange, this, [this] { reloadStickers(); });
}

void VexmoraStickerPickerView::reloadStickers() {
  // User stickers come after the built-in ones, so adding or removing one leaves the built-in
  // indexes as they are.
  assetPaths_ = builtInStickerPaths() + VexmoraStickerStore::userStickerPaths();
  const int64_t count = assetPaths_.size();
  // A shorter list may no longer reach the old offset: going from 20 stickers to 15 lowers the
  // limit from 32 to 0.
  scrollOffset_ = std::clamp<int64_t>(scrollOffset_, 0, stickerLargestOffset(count));
  if (toolbar_) {
    if (count == 0) {
      toolbar_->sendPickerCommand(StickerShown{0, std::nullopt});
    } else {
      // Selected index 12 with 10 stickers left becomes 9. If that picture cannot be read, the
      // first sticker is tried instead.
      int64_t index = std::clamp<int64_t>(toolbar_->selectedStickerIndex(), 0, count - 1);
      QImage picture = loadStickerImage(assetPaths_[qsizetype(index)]);
      if (picture.isNull() && index != 0) {
        index = 0;
        picture = loadStickerImage(assetPaths_[0]);
      }
      toolbar_->sendPickerCommand(StickerShown{index, picture});
    }
  }
  // The hover mark and both caches are keyed by index, and after a reload the same index may name
  // another file, so all three are reset.
  hoveredStickerIndex_ = -1;
  thumbnails_.clear();
  unreadable_.clear();
  update();
}

int64_t VexmoraStickerPickerView::itemAtPoint(const QPointF& point) const {
  return stickerItemAtPoint(assetPaths_.size(), scrollOffset_, point.x(), point.y());
}

void VexmoraStickerPickerView::setHoveredStickerItemIndex(int64_t index) {
  if (index == hoveredStickerIndex_) return;
  hoveredStickerIndex_ = index;
  update();
}

// Reads a thumbnail the first time it is asked for and keeps it. A failed read is remembered as
// well, so repainting does not open the same unreadable file again until the next reload. An index
// out of range gives a null image.
QImage VexmoraStickerPickerView::thumbnailForIndex(int64_t index) {
  if (index < 0 || index >= assetPaths_.size() || unreadable_.contains(index)) return {};
  if (const auto it = thumbnails_.constFind(index); it != thumbnails_.constEnd()) return *it;
  const StickerRead read = readStickerPicture(assetPaths_[qsizetype(index)], kThumbnailSide);
  if (read.image.isNull()) {
    unreadable_.insert(index);
    return {};
  }
  thumbnails_.insert(index, read.image);
  return read.image;
}

void VexmoraStickerPickerView::pressSticker(int64_t index) {
  if (index < 0 || index >= assetPaths_.size() || !toolbar_) return;
  // The picture is read before the grid closes, so an unreadable file only beeps and leaves the
  // grid open for another choice.
  const QImage picture = loadStickerImage(assetPaths_[qsizetype(index)]);
  if (picture.isNull()) {
    QApplication::beep();
    return;
  }
  QPointer<ToolbarWindow> toolbar = toolbar_;
  // Chosen: the grid is put away for good, not only hidden (a toolbar that
  // comes back after a save dialog would bring it back).
  toolbar->setStickerPickerVisible(false);
  if (toolbar->onPickerCommand) {
    // The index and picture are captured by value, so a reload in between cannot pair the index
    // with another picture. The toolbar is held by a QPointer because it may be gone when this
    // runs.
    app::runAfterThisClick([toolbar, index, picture] {
      if (toolbar) toolbar->sendPickerCommand(StickerPicked{index, picture});
    });
  }
}

void VexmoraStickerPickerView::enterEvent(QEnterEvent* event) {
  if (toolbar_ && toolbar_->onPointerEntered) toolbar_->onPointerEntered();
  // The hover is set from the entry position, so the cell is marked without waiting for a move.
  setHoveredStickerItemIndex(itemAtPoint(event->position()));
}

void VexmoraStickerPickerView::mouseMoveEvent(QMouseEvent* event) {
  const int64_t item = itemAtPoint(event->position());
  setHoveredStickerItemIndex(item);
  // Gaps, the title area and the space past the last sticker give -1 and show the arrow.
  setCursor(item < 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void VexmoraStickerPickerView::leaveEvent(QEvent*) { setHoveredStickerItemIndex(-1); }

void VexmoraStickerPickerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressSticker(itemAtPoint(event->position()));
}

void VexmoraStickerPickerView::wheelEvent(QWheelEvent* event) {
  const bool precise = !event->pixelDelta().isNull();
  // A wheel notch is 120 in angle units: one unit of line delta.
  const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
  const int64_t next = stickerOffsetAfterWheel(assetPaths_.size(), scrollOffset_, delta, precise);
  if (next != scrollOffset_) {
    scrollOffset_ = next;
    // The cells move under a pointer that stays still, so the hovered sticker is worked out again
    // with the new offset.
    hoveredStickerIndex_ = itemAtPoint(event->position());
    update();
  }
  event->accept();
}

void VexmoraStickerPickerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath background;
  background.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(background, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.8f));

  QFont titleFont = annotation::systemFont(12, false);
  titleFont.setWeight(QFont::Medium);
  p.setFont(annotation::fontForDevice(titleFont, this));
  p.setPen(QColor::fromRgbF(0.82f, 0.82f, 0.82f));
  const QString title = app::localizedText(QStringLiteral("贴纸"));
  p.drawText(QPointF(12, 27), title);
  app::reportDrawnTextAt(QStringLiteral("sticker-picker"), p.font(), QPointF(12, 27), title,
                         QRectF(12, 0, width() - 24, kStickerGridTop));

  const int64_t count = assetPaths_.size();
  const int64_t rows = stickerRowCount(count);
  // Three rows fit exactly, but a partial offset shows part of a fourth: at offset 16, row 3
  // starts at 40 + 96 - 16 = 120, inside the 136-point view.
  const int64_t first = scrollOffset_ / 32, end = std::min<int64_t>(first + 4, rows);
  const int64_t selected = toolbar_ ? toolbar_->selectedStickerIndex() : -1;
  for (int64_t row = first; row < end; ++row) {
    for (int64_t column = 0; column < kStickerColumns; ++column) {
      const int64_t index = row * kStickerColumns + column;
      // The last row may be only partly filled.
      if (index >= count) break;
      const QRectF cell = stickerCellRect(index, scrollOffset_);
      QPainterPath cellPath;
      cellPath.addRoundedRect(cell, 6, 6);
      p.fillPath(cellPath, QColor::fromRgbF(1, 1, 1, 0.075f));
      const QImage thumbnail = thumbnailForIndex(index);
      if (!thumbnail.isNull()) p.drawImage(cell, thumbnail);
      if (index == selected || index == hoveredStickerIndex_) {
        // The selection colour wins when the selected sticker is also hovered.
        const QColor color = index == selected ? QColor::fromRgbF(0.18f, 0.5f, 1.0f)
                                               : QColor::fromRgbF(0.45f, 0.69f, 1.0f, 0.9f);
        QPainterPath mark;
        // Moving the outline in by half its 1-point width keeps the stroke inside the cell.
        mark.addRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.strokePath(mark, QPen(color, 1));
      }
    }
  }
  const QRectF bar = stickerScrollIndicatorRect(count, scrollOffset_, width(), height());
  if (!bar.isEmpty()) {
    QPainterPath barPath;
    barPath.addRoundedRect(bar, 1, 1);
    p.fillPath(barPath, QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.65f));
  }
}

VexmoraStickerPickerWindow::VexmoraStickerPickerWindow() : PickerWindow(2) {
  resize(int(kStickerPickerWidth), int(kStickerPickerHeight));
  // The window is the view's Qt parent and deletes it.
  pickerView_ = new VexmoraStickerPickerView(this);
  pickerView_->setGeometry(0, 0, int(kStickerPickerWidth), int(kStickerPickerHeight));
}

void VexmoraStickerPickerWindow::showForToolbar(ToolbarWindow* toolbar) {
  ownerToolbar_ = toolbar;
  pickerView_->setToolbar(toolbar);
  // A null toolbar clears the owner and the view's toolbar, but neither moves nor shows the
  // window.
  if (!toolbar) return;
  setScreenFrame(stickerPickerScreenFrame(toolbar->screenFrame(), visibleScreenFrameOf(toolbar),
                                          toolbar->activeButtonLeft()));
  orderFrontRegardless();
}

}  // namespace vex::toolbar
