#pragma once
// The dock's cards: one page of entries with their thumbnails, type labels and
// times, the hovered card's delete button and the dock's own buttons (close,
// previous and next page, clear); pointer and keys become calls on the
// controller.

#include "history/capture_history.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>

namespace vex::history {

class VexmoraHistoryDock;

class VexmoraHistoryDockView final : public QWidget {
 public:
  explicit VexmoraHistoryDockView(VexmoraHistoryDock* controller, QWidget* parent = nullptr);

  // `damaged` marks the cards whose picture could not be read (one flag per
  // entry; missing flags count as readable): the card says so.
  void setPage(const QList<VexmoraCaptureHistoryEntry>& entries, const QList<QImage>& thumbnails, bool hasPrevious,
               bool hasNext, const QList<bool>& damaged = {});
  void setThumbnailAt(qsizetype index, const QImage& thumbnail, bool damaged = false);
  const QList<VexmoraCaptureHistoryEntry>& entries() const { return entries_; }
  std::optional<std::size_t> hoveredIndex() const { return hovered_; }
  void setHoveredIndex(std::optional<std::size_t> index);
  void clearHover();
  void setPageHover(bool up, bool down);
  // Hovers what lies under the pointer when it rests on the dock, as a move
  // there would (after a new page replaced the hovered card).
  void hoverUnderPointer();
  bool dockActionsVisible() const { return dockActionsVisible_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void hoverAt(QPointF p);
  void paintCard(class QPainter& painter, qsizetype index);
  void paintDockButtons(class QPainter& painter);

  VexmoraHistoryDock* controller_;
  QList<VexmoraCaptureHistoryEntry> entries_;
  QList<QImage> thumbnails_;
  QList<bool> damaged_;
  std::optional<std::size_t> hovered_;
  bool hasPrevious_ = false, hasNext_ = false;
  bool cardCloseHovered_ = false, dockActionsVisible_ = false;
  bool closeHovered_ = false, pageUpHovered_ = false, pageDownHovered_ = false, deleteHovered_ = false;
};

// Control+F under the key mapping (Super+F) and Ctrl+F, the find key of every
// Linux application: nothing else among Shift, Ctrl, Alt and Super held.
bool isDockSearchKey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace vex::history
