#pragma once
// What the toolbar's child panels share: an override-redirect, frameless
// window that never takes the keyboard, placed in global screen points, and
// one place where it is brought to the front above the toolbar.

#include <QRectF>
#include <QWidget>

namespace vex::toolbar {

class PickerWindow : public QWidget {
 public:
  // `levelAboveCapture`: 2 for the palette and the sticker picker, 3 for the
  // font picker (above the palette).
  explicit PickerWindow(int levelAboveCapture);

  int levelAboveCapture() const { return level_; }
  QRectF screenFrame() const;  // screen points, y up
  void setScreenFrame(const QRectF& screenFrame);
  // Shows the panel and raises it above the windows shown before it.
  void orderFrontRegardless();
  void orderOut() { hide(); }

 private:
  int level_;
};

// The visible frame (screen points, y up) of the screen a window is on, else
// of the primary screen; empty without screens.
QRectF visibleScreenFrameOf(const QWidget* window);

}  // namespace vex::toolbar
