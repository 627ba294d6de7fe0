#pragma once
// While a live capture records a rectangle of the screen, no window of ours
// may show in it: without a compositor a grab sees whatever is on top, and the
// usage guide, the colour HUD, toasts, tips or the capture panel would be
// recorded over the content. Every override-redirect window of ours is cut
// out of the rectangle (its bounding shape loses it) from the start of the
// recording, and each one shown, moved or resized while it runs is cut again
// before it reaches the screen there; the end gives every window back the
// shape its owner set.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

#include "platform/base/coalesced_call.h"

namespace vex::platform {

class RecordedRegionExclusion final : public QObject {
 public:
  static RecordedRegionExclusion& instance();

  // The recorded rectangle in Qt's global coordinates (logical pixels).
  void start(const QRect& qtGlobalRect);
  void stop();
  bool active() const { return active_; }
  // Cuts every window of ours that is on screen again, in case its owner set
  // a new shape since (a resized badge sets its rounded outline anew).
  void enforce();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RecordedRegionExclusion() = default;
  static bool concerns(const QWidget* widget);
  void cut(QWidget* widget);
  void restore(QWidget* widget);

  QRect region_;
  bool active_ = false;
  CoalescedCall enforceLater_{this, [this] { enforce(); }};
  std::vector<QPointer<QWidget>> cut_;
};

}  // namespace vex::platform
