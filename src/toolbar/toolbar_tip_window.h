#pragma once
// The small dark bubble that shows a toolbar button's tip. It never takes
// focus or mouse input.

#include <QString>
#include <QWidget>

#include <vector>

namespace vex::toolbar {

class ToolbarTipWindow : public QWidget {
 public:
  ToolbarTipWindow();

  QString text() const { return text_; }
  // Shows the text under (or above) a button given in Qt global coordinates,
  // clear of the open panels where it can be; an empty text hides the bubble.
  void showTipText(const QString& text, const QRectF& itemGlobalRect, const std::vector<QRectF>& openPanels = {});
  // Width for a text: its width in the 12 pt system font, rounded up, + 18.
  static double widthForText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QRectF item_;
};

}  // namespace vex::toolbar
