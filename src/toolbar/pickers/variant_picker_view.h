#pragma once
// The strip of variant cells under the palette's colour section: one cell per
// variant of the active toolbar action, the current one marked, a tip after
// the pointer rests 0.45 s on a cell, and a click that sends the variant's
// identifier through the toolbar's onAction. It changes no toolbar state
// itself: the mark moves when the capture stores the new value.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "toolbar/toolbar_action_table.h"

namespace vex::toolbar {

class ToolbarWindow;
class ToolbarTipWindow;

class VexmoraVariantPickerView : public QWidget {
 public:
  static constexpr int kTipDelayMs = 450;

  explicit VexmoraVariantPickerView(QWidget* parent);
  ~VexmoraVariantPickerView() override;

  ToolbarWindow* toolbar() const { return toolbar_; }
  void setToolbar(ToolbarWindow* toolbar) { toolbar_ = toolbar; }
  int64_t scrollRow() const { return scrollRow_; }
  void setScrollRow(int64_t row) { scrollRow_ = row; }

  int64_t itemAtPoint(const QPointF& widgetPoint) const;
  // The identifier item `index` sends, empty when none.
  std::optional<ToolbarCommand> commandForItemIndex(int64_t index) const;
  // The tip (already localised), empty when the item has none.
  QString tipTextForItemIndex(int64_t index) const;
  void scheduleTipForItemIndex(int64_t index);
  void hideTip();
  int64_t tipItemIndex() const { return tipItemIndex_; }
  bool tipTimerActive() const { return tipTimer_.isActive(); }
  ToolbarTipWindow* tipWindow() const { return tipWindow_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void showScheduledTip();
  int64_t count() const;

  QPointer<ToolbarWindow> toolbar_;
  int64_t scrollRow_ = 0;
  int64_t tipItemIndex_ = -1;
  QTimer tipTimer_;
  QPointer<ToolbarTipWindow> tipWindow_;
};

}  // namespace vex::toolbar
