#pragma once
// Where a passive hint of a capture (the usage guide) may stand: plain
// geometry in global points with y growing downwards, as the windows are
// placed. A hint stands wholly inside the visible frame of its monitor and
// covers nothing a person works with: the controls (toolbar, pickers, capture
// panel) and the selection with everything drawn around it (border, handles,
// the ring of a corner, the size label). Where every place covers one of them
// the hint has no place and stays hidden until one comes free.

#include <optional>
#include <vector>

namespace vex::capture {

struct HintBox {
  double x = 0, y = 0, width = 0, height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool empty() const { return !(width > 0) || !(height > 0); }
  // Whether the two share area (touching edges do not).
  bool intersects(const HintBox& o) const {
    return !empty() && !o.empty() && x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  bool contains(const HintBox& o) const {
    return x <= o.x && y <= o.y && o.right() <= right() && o.bottom() <= bottom();
  }
  friend bool operator==(const HintBox&, const HintBox&) = default;
};

struct HintOrigin {
  double x = 0, y = 0;
  friend bool operator==(const HintOrigin&, const HintOrigin&) = default;
};

// How far the selection's marks reach past its edges: the resize handles
// (7-point squares centred on the edges, their outline 2 wide when picked)
// and the 13-point ring around a corner with its 2-wide stroke, plus a point
// for their soft edges.
inline constexpr double kSelectionMarksReach = 8.0;
// A hint's distance from the edges of its monitor's visible frame.
inline constexpr double kHintEdgeMargin = 12.0;

// What a hint keeps clear of around a selection: the selection grown by the
// reach of its marks (nothing for an empty one) and the size label (when it
// shows).
struct SelectionMarks {
  HintBox selection;
  std::optional<HintBox> sizeLabel;
};
std::vector<HintBox> selectionKeepClear(const SelectionMarks& marks);

// The places a hint of `width` x `height` may take on the visible frame, best
// first: 12 above the bottom centre (its usual place), the top centre, the
// four corners and the middle of either side, each 12 inside the frame's
// edges. Only places wholly inside those margins; an empty frame (no monitor
// known) allows every one.
std::vector<HintOrigin> hintPlaces(const HintBox& visible, double width, double height);

// The first of `places` where a hint of that size covers none of `keepClear`.
std::optional<HintOrigin> firstFreePlace(const std::vector<HintOrigin>& places, double width, double height,
                                         const std::vector<HintBox>& keepClear);

}  // namespace vex::capture
