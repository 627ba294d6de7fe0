#pragma once
// The sticker grid below the toolbar while the sticker tool is active: the
// built-in stickers, then the user's own, as thumbnails five to a row, with
// hover and selection marks and scrolling. A press closes the panel and
// queues the sticker's index and picture for the capture (StickerPicked) for a
// later turn of the main loop; the mark follows the index the toolbar is told.
// The grid reloads when the sticker store changes and tells the capture which
// sticker it marks then (StickerShown).

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include "toolbar/pickers/picker_window_base.h"

namespace vex::toolbar {

class ToolbarWindow;

// The picture of a sticker file (1..4096 pixels a side), null when it cannot be read.
QImage loadStickerImage(const QString& path);
// The built-in stickers the program carries, in number order.
QStringList builtInStickerPaths();

class VexmoraStickerPickerView : public QWidget {
 public:
  explicit VexmoraStickerPickerView(QWidget* parent);

  ToolbarWindow* toolbar() const { return toolbar_; }
  void setToolbar(ToolbarWindow* toolbar) { toolbar_ = toolbar; }
  const QStringList& assetPaths() const { return assetPaths_; }
  int64_t scrollOffset() const { return scrollOffset_; }
  int64_t hoveredStickerIndex() const { return hoveredStickerIndex_; }
  int thumbnailCount() const { return int(thumbnails_.size()); }

  void reloadStickers();
  int64_t itemAtPoint(const QPointF& widgetPoint) const;
  void setHoveredStickerItemIndex(int64_t index);
  // A press on sticker `index`: what a press on its cell does.
  void pressSticker(int64_t index);
  // The thumbnail of a sticker (made and cached on first use); null when the
  // file cannot be read, which is remembered until the next reload.
  QImage thumbnailForIndex(int64_t index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QPointer<ToolbarWindow> toolbar_;
  QStringList assetPaths_;
  QHash<int64_t, QImage> thumbnails_;
  QSet<int64_t> unreadable_;
  int64_t scrollOffset_ = 0;
  int64_t hoveredStickerIndex_ = -1;
};

class VexmoraStickerPickerWindow : public PickerWindow {
 public:
  VexmoraStickerPickerWindow();
  ToolbarWindow* ownerToolbar() const { return ownerToolbar_; }
  VexmoraStickerPickerView* pickerView() const { return pickerView_; }
  void showForToolbar(ToolbarWindow* toolbar);

 private:
  QPointer<ToolbarWindow> ownerToolbar_;
  VexmoraStickerPickerView* pickerView_ = nullptr;
};

}  // namespace vex::toolbar
