#pragma once
// The font list that opens under the palette's font field: "系统默认" first,
// the current family, then the installed families in batches of ten as the
// list scrolls, each in its own face. A click closes the list and sends the
// text style with that family to the capture (TextStylePicked).

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "toolbar/pickers/font_picker_list.h"
#include "toolbar/pickers/picker_window_base.h"

namespace vex::toolbar {

class ToolbarWindow;

class VexmoraFontPickerView : public QWidget {
 public:
  explicit VexmoraFontPickerView(QWidget* parent);

  ToolbarWindow* toolbar() const { return toolbar_; }
  void setToolbar(ToolbarWindow* toolbar) { toolbar_ = toolbar; }
  const FontPickerList& list() const { return list_; }
  void loadNextBatch();
  // Index under a point (y down from the top), -1 for none.
  int64_t indexAtPoint(const QPointF& widgetPoint) const { return list_.indexAtPoint(widgetPoint.y()); }
  void chooseIndex(int64_t index);

  // The installed families in the system's order; replaceable for tests.
  static std::function<std::vector<std::string>()>& availableFamilies();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::string currentFamily() const;
  QPointer<ToolbarWindow> toolbar_;
  FontPickerList list_;
};

class VexmoraFontPickerWindow : public PickerWindow {
 public:
  VexmoraFontPickerWindow();
  ToolbarWindow* ownerToolbar() const { return ownerToolbar_; }
  VexmoraFontPickerView* pickerView() const { return pickerView_; }
  void showForToolbar(ToolbarWindow* toolbar);

 private:
  QPointer<ToolbarWindow> ownerToolbar_;
  VexmoraFontPickerView* pickerView_ = nullptr;
};

}  // namespace vex::toolbar
