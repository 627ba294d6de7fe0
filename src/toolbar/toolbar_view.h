#pragma once
// The toolbar strip: equal square buttons with highlight states and vector
// icons, hover and press tracking, a tip bubble after the pointer rests 0.45 s
// on a button, clicks delivered after the click (before any later input), and
// wheel turns over drawing tools reported for size and opacity changes.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_tip_window.h"

namespace vex::toolbar {

class ToolbarWindow;
class ToolbarTipWindow;

class ToolbarView : public QWidget {
 public:
  ToolbarView(ToolbarWindow* parentWindow, QWidget* parent);
  ~ToolbarView() override;

  static constexpr int kTipDelayMs = 450;

  const std::vector<ToolbarAction>& actions() const { return actions_; }
  void setActions(std::vector<ToolbarAction> actions);

  QRectF itemRectAtIndex(int index) const;  // widget coordinates
  int itemIndexAtPoint(const QPointF& point) const;
  bool isItemEnabledAtIndex(int index) const;
  // The identifier the item's icon is drawn with (pin-commit and frame shapes).
  QString iconIdentifierAtIndex(int index) const;

  int hoveredIndex() const { return hoveredIndex_; }
  int pressedIndex() const { return pressedIndex_; }
  int mouseDownIndex() const { return mouseDownIndex_; }
  int tipItemIndex() const { return tipItemIndex_; }
  void setHoveredItemIndex(int index);
  void resetInteraction();  // hovered, pressed and mouse-down back to -1
  void forgetItemIndex(int index);

  QString toolTipTextForItemIndex(int index) const;
  void scheduleTipForItemIndex(int index);
  void hideTip();
  void teardownTip();
  bool tipTimerActive() const { return tipTimer_.isActive(); }
  ToolbarTipWindow* tipWindow() const { return tipWindow_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void showScheduledTip();
  void pointerMovedTo(const QPointF& point);

  ToolbarWindow* parentWindow_;
  std::vector<ToolbarAction> actions_;
  int hoveredIndex_ = -1;
  int pressedIndex_ = -1;
  int mouseDownIndex_ = -1;
  int tipItemIndex_ = -1;
  // The item last pressed shows no tip until the pointer leaves it: its
  // picker opens where the tip would go.
  int tipSuppressedIndex_ = -1;
  QTimer tipTimer_;
  QPointer<ToolbarTipWindow> tipWindow_;
};

}  // namespace vex::toolbar
