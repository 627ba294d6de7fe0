#pragma once
// When and where the colour HUD of a capture view shows: the show conditions,
// the frozen snapshot of the capture as the sample source, the throttle of
// pointer motion, one HUD visible in the whole process, the copy key, the
// Shift-wheel tone, the arrow-key nudge and the move to a selection handle
// (both warp the pointer), and the usage guide at the start of a capture.
// Each capture gets its own HUD window, a part of the capture made on first
// use on the view's screen and closed when the capture ends.

#include "capture/overlay/overlay_seams.h"

#include <QPointF>

#include <functional>

class QScreen;

namespace vex::capture {

class ColorPickerHudWindow;

class OverlayColorPickerHud final : public ColorPickerHud {
 public:
  struct Sources {
    // The pointer in Qt global coordinates. Default: QCursor::pos().
    std::function<QPointF()> cursorPosition;
    // Moves the pointer to a point in Qt global coordinates; true when it
    // moved. Default: QCursor::setPos.
    std::function<bool(QScreen*, QPointF)> warpCursor;
    // Monotonic seconds. Default: the steady clock.
    std::function<double()> now;
  };

  OverlayColorPickerHud();
  explicit OverlayColorPickerHud(Sources sources);
  ~OverlayColorPickerHud() override;

  void hideColorPickerHud(OverlayView& view) override;
  void updateColorPickerHud(OverlayView& view) override;
  bool handleAppearanceScrollEvent(OverlayView& view, const QWheelEvent& event) override;
  void showInitialShortcutHud(OverlayView& view) override;
  bool handleCopyKey(OverlayView& view) override;
  bool isColorPickerHudVisible(const OverlayView& view) const override;
  void nudgeColorPickerPointerForDirection(OverlayView& view, int keyCode) override;
  void moveCursorAndColorHudToResizeAnchor(OverlayView& view, int handleIndex) override;

  // Shows (or hides) the HUD for a point in global screen points (y up).
  void updateColorPickerHudAtScreenPoint(OverlayView& view, QPointF screenPoint, bool force);

  // The view's HUD, null before its first update.
  ColorPickerHudWindow* hudFor(const OverlayView& view) const;

 private:
  struct CaptureHud;
  ColorPickerHudWindow* hudOrNull(const OverlayView& view) const;
  bool mayShowAt(OverlayView& view, QPointF screenPoint, QPointF qtGlobal) const;
  // An update skipped for the throttle is made once its time is over, at the
  // pointer as it is then: where the pointer stops within that time the HUD
  // still comes to it rather than stay where the pointer was.
  void followPointerWhenDue(OverlayView& view, double seconds);

  Sources sources_;
};

// The screen a capture view's HUD works on: its window's, else the primary one.
QScreen* colorHudScreenForView(const OverlayView& view);

}  // namespace vex::capture
