#pragma once
// The capture panel of the live modes: a small floating strip under the
// selection whose items choose the recording parameters and start (or, for a
// manual scrolling capture, finish) the capture. It reports item actions
// through onAction; the overlay carries them out. A double click on the delay
// item opens an inline editor, the only time the panel takes the keyboard.

#include "app/shared_text_widgets.h"
#include "capture/live/capture_panel_model.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vex::capture {

// The tip of a panel item: a dark label under (or above) the item.
class CapturePanelTipWindow final : public QWidget {
 public:
  CapturePanelTipWindow();
  // Global Qt rectangle of the item (y down); nothing for an empty text.
  void showText(const QString& text, const QRect& itemRect);
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QPointF itemCentre_;
};

class CapturePanelWindow final : public QWidget {
 public:
  // The panel's right edge at the location's x, its top 10 pt below the
  // location (Qt global coordinates, y down: the selection's lower right).
  CapturePanelWindow(QPoint location, CapturePanelMode mode);
  ~CapturePanelWindow() override;

  // What a click on an item, or the delay's editor, asks of the capture.
  std::function<void(annotation::ToolbarCommand)> onAction;
  std::function<void()> onPointerEntered;

  CapturePanelMode mode() const { return mode_; }
  const std::vector<CapturePanelItem>& items() const { return items_; }
  void setStartCountdownText(const QString& text);
  void setLongCaptureManual(bool manual, bool horizontal, bool listPager);
  void setDelaySeconds(double seconds);
  double delaySeconds() const { return currentDelaySeconds_; }
  void setText(const QString& text, CapturePanelItemId item);
  // Under the selection (Qt global), or above or inside it where the visible
  // frame of its screen has no room below.
  void placeBySelection(const QRect& selection, const QRect& visibleFrame);
  // The item's rectangle in global Qt coordinates (tests and the tip).
  QRect itemGlobalRect(long index) const;

  void editDelayValue();
  void finishDelayEditingWithText(const QString& text, bool accept);
  bool delayEditing() const { return delayEditField_ != nullptr; }
  CapturePanelTipWindow* tipWindow() const { return tip_; }
  // Closes the tip and any delay editing (not accepted), then the panel.
  void closePanel();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  long itemAt(QPointF p) const;
  void setHoveredItemIndex(long index);
  void scheduleTipForItemIndex(long index);
  void hideTip();
  void press(QMouseEvent* event, int clickCount);
  void drawIcon(QPainter& p, const QString& icon, const QRectF& rect);
  // Gives every text item the room its shown text needs; a panel that grows
  // or shrinks keeps its right edge under the selection.
  void fitItemsToTheirTexts();

  CapturePanelMode mode_;
  std::vector<CapturePanelItem> items_;
  long hoveredIndex_ = -1, pressedIndex_ = -1, mouseDownIndex_ = -1, tipItemIndex_ = -1;
  double lastDelayClickTime_ = 0;
  QPointF lastDelayClickPoint_;
  double currentDelaySeconds_ = 2;
  QPointer<app::VexmoraInlineEditField> delayEditField_;
  QPointer<QWidget> previousKeyboardGrabber_;
  CapturePanelTipWindow* tip_ = nullptr;
  uint64_t tipGeneration_ = 0;
};

}  // namespace vex::capture
