/*
 * Finds where a hint can stand without covering what must stay visible. The selection and its
 * label become boxes to avoid, the visible frame yields candidate origins, and the first candidate
 * whose box overlaps none of the boxes wins. The functions hold no state.
 */
#include "capture/overlay/hud/hint_placement.h"

#include <algorithm>

namespace vex::capture {

std::vector<HintBox> selectionKeepClear(const SelectionMarks& marks) {
  std::vector<HintBox> out;
  if (!marks.selection.empty()) {
    const double r = kSelectionMarksReach;
    const HintBox& s = marks.selection;
    // Grown on all sides: 100 x 50 at (10, 10) becomes 116 x 66 at (2, 2).
    out.push_back({s.x - r, s.y - r, s.width + 2 * r, s.height + 2 * r});
  }
  if (marks.sizeLabel && !marks.sizeLabel->empty()) out.push_back(*marks.sizeLabel);
  return out;
}

std::vector<HintOrigin> hintPlaces(const HintBox& v, double w, double h) {
  const double m = kHintEdgeMargin;
  // Origins are top-left corners, hence the hint's own size is taken off: a 360 wide hint on a
  // frame from 0 to 1000 gets right = 628 and centreX = 320.
  const double left = v.x + m, right = v.right() - m - w, centreX = v.x + v.width / 2 - w / 2;
  const double top = v.y + m, bottom = v.bottom() - m - h, middleY = v.y + v.height / 2 - h / 2;
  std::vector<HintOrigin> places;
  for (const HintOrigin origin : {HintOrigin{centreX, bottom}, HintOrigin{centreX, top}, HintOrigin{left, bottom},
                                  HintOrigin{right, bottom}, HintOrigin{left, top}, HintOrigin{right, top},
                                  HintOrigin{left, middleY}, HintOrigin{right, middleY}})
    if (v.empty() || HintBox{v.x + m, v.y + m, v.width - 2 * m, v.height - 2 * m}.contains({origin.x, origin.y, w, h}))
      places.push_back(origin);
  return places;
}

std::optional<HintOrigin> firstFreePlace(const std::vector<HintOrigin>& places, double w, double h,
                                         const std::vector<HintBox>& keepClear) {
  // The order of `places` is the order of preference, so it must not be changed on the way here.
  for (const HintOrigin& origin : places) {
    const HintBox hint{origin.x, origin.y, w, h};
    if (std::none_of(keepClear.begin(), keepClear.end(), [&](const HintBox& k) { return hint.intersects(k); }))
      return origin;
  }
  return std::nullopt;
}

}  // namespace vex::capture
