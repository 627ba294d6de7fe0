#pragma once
// The windows a capture shows besides its capture windows fall in two roles.
// Controls (the toolbar, its pickers, the capture panel) take clicks; passive
// hints (the usage guide, toasts, the colour HUD, tips) only tell. Every
// window of a capture is placed knowing the others: a control stands in front
// of every hint, a hint keeps clear of the controls (and of the hints shown
// before it) and hides where no free place is left.

#include "capture/overlay/hud/capture_window_levels.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace vex::capture {

// The first of `places` (same size as each other) inside `monitor` that meets
// none of `taken`; none when every place is cut by the monitor's edge or
// meets one. Empty rects in `taken` are ignored.
std::optional<QRectF> firstFreePlace(const std::vector<QRectF>& places, const QRectF& monitor,
                                     const std::vector<QRectF>& taken);

class CaptureWindows final : public QObject {
 public:
  static CaptureWindows& instance();

  // A control: each show, move, resize or hide of it places the hints again.
  void addControl(QWidget* window);
  // Hint ranks: a hint keeps clear of the hints of lower ranks. The guide
  // keeps clear of the controls only; the tips a person asks for by hovering
  // and the colour HUD beside the pointer keep clear of the guide too (the
  // HUD hides over the controls, where the tips show, so the two never meet).
  enum class HintRank { Guide = 0, Tip = 1, Pointer = 1 };
  // A hint: `place` runs (on the next turn of the event loop) when a control,
  // or a hint of a lower rank, shows, moves, resizes or hides; a hint that is
  // not up ignores it.
  void addHint(QWidget* window, HintRank rank, std::function<void()> place);

  // Frames (Qt global) of the controls shown now, but for `except`.
  std::vector<QRectF> shownControls(const QWidget* except = nullptr) const;
  // Frames of the controls and of the hints of lower ranks than `hint`, shown
  // now: what `hint` must keep clear of.
  std::vector<QRectF> takenBefore(const QWidget* hint) const;
  // Whether the frame (Qt global) meets one of them. A tip names the item it
  // describes (Qt global): it may lie over the control that holds that item.
  bool covers(const QWidget* hint, const QRectF& frame, std::optional<QPointF> describedItem = std::nullopt) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CaptureWindows() = default;
  void changed(QObject* window);
  void placeHintsAbove(int rank);

  struct Hint {
    QPointer<QWidget> window;
    int rank = 0;
    std::function<void()> place;
  };
  std::vector<QPointer<QWidget>> controls_;
  std::vector<Hint> hints_;
  int pendingAbove_ = -2;  // hints above this rank are placed again; -2 when none
  bool hintsQueued_ = false;
};

}  // namespace vex::capture
