/*
 * Moves and scales rectangles inside given bounds: lined up on an edge or centre, spread along one
 * axis, or mapped from one rectangle to another. Each operation returns false for input it cannot
 * use and then leaves the caller's records as they were. The two distributing functions also
 * reorder the records by centre, so a caller must match results by the order field and not by
 * position. On the axis that is not being arranged, holdInside only pulls a block back into the
 * bounds.
 */
#include "pins/model/pin_alignment.h"

#include <algorithm>
#include <cmath>

namespace vex::pins {

namespace {

// Keeps a span inside the bounds' span: clamped, or centred when larger.
double holdInside(double position, double size, double origin, double length) {
  // Handled first because std::clamp needs its lower limit not to exceed the upper one. A size of
  // 120 in a length of 100 from 0 lands at -10, sticking out equally at both ends.
  if (size > length) return origin + (length - size) / 2;
  return std::clamp(position, origin, origin + length - size);
}

// These four let one body serve both axes. They return references, so the same call reads or
// assigns the field.
double& mainPos(AlignmentRecord& r, bool horizontal) { return horizontal ? r.x : r.y; }
double& mainSize(AlignmentRecord& r, bool horizontal) { return horizontal ? r.width : r.height; }
double& crossPos(AlignmentRecord& r, bool horizontal) { return horizontal ? r.y : r.x; }
double& crossSize(AlignmentRecord& r, bool horizontal) { return horizontal ? r.height : r.width; }

}  // namespace

// The aspect is left out on purpose of this test: distributeScaled simply skips an aspect that is
// not a positive finite number.
bool AlignmentRecord::valid() const {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width > 0 &&
         height > 0;
}

void sortByCentre(std::vector<AlignmentRecord>& records, bool horizontal) {
  std::stable_sort(records.begin(), records.end(), [horizontal](const AlignmentRecord& a, const AlignmentRecord& b) {
    // Centres decide, not edges: a block from 0 to 100 (centre 50) sorts after one from 30 to 50
    // (centre 40).
    const double ca = horizontal ? a.x + a.width / 2 : a.y + a.height / 2;
    const double cb = horizontal ? b.x + b.width / 2 : b.y + b.height / 2;
    return ca < cb;
  });
}

// Takes actions 0 to 5 only; the two distribute actions are refused here. All records are checked
// before the first one moves.
bool alignFramesInBounds(std::vector<AlignmentRecord>& records, const AlignmentRecord& b, int action) {
  if (records.empty() || !b.valid() || action < 0 || action > 5) return false;
  for (const AlignmentRecord& r : records) {
    if (!r.valid()) return false;
  }
  for (AlignmentRecord& r : records) {
    switch (action) {
      case kAlignLeft: r.x = b.x; break;
      case kAlignRight: r.x = b.x + b.width - r.width; break;
      case kAlignHorizontalCenter: r.x = b.x + (b.width - r.width) / 2; break;
      case kAlignTop: r.y = b.y; break;
      case kAlignVerticalCenter: r.y = b.y + (b.height - r.height) / 2; break;
      case kAlignBottom: r.y = b.y + b.height - r.height; break;
    }
    if (action == kAlignLeft || action == kAlignRight || action == kAlignHorizontalCenter) {
      r.y = holdInside(r.y, r.height, b.y, b.height);
    } else {
      r.x = holdInside(r.x, r.width, b.x, b.width);
    }
  }
  return true;
}

// Spaces the centres evenly, so the gaps between blocks of different sizes differ.
bool distributeKeepingSizes(std::vector<AlignmentRecord>& records, const AlignmentRecord& bounds, bool horizontal) {
  // A copy, because the axis accessors take a non-const reference.
  AlignmentRecord b = bounds;
  if (records.size() < 2 || !b.valid()) return false;
  for (const AlignmentRecord& r : records) {
    if (!r.valid()) return false;
  }
  sortByCentre(records, horizontal);
  const double length = mainSize(b, horizontal), origin = mainPos(b, horizontal);
  double half = 0;
  for (AlignmentRecord& r : records) half = std::max(half, mainSize(r, horizontal) / 2);
  // Half the largest block is kept free at both ends, so any block fits there. With length 100 and
  // sizes 20, 40 and 10, f is 20, the step is 30 and the centres are 20, 50 and 80. If a block
  // exceeds the length, the step is 0 and all centres meet in the middle.
  const double f = std::min(length / 2, half);
  const double step = (length - 2 * f) / double(records.size() - 1);
  for (size_t i = 0; i < records.size(); ++i) {
    AlignmentRecord& r = records[i];
    mainPos(r, horizontal) = origin + f + double(i) * step - mainSize(r, horizontal) / 2;
    crossPos(r, horizontal) =
        holdInside(crossPos(r, horizontal), crossSize(r, horizontal), crossPos(b, horizontal), crossSize(b, horizontal));
  }
  return true;
}

bool distributeScaled(std::vector<AlignmentRecord>& records, const AlignmentRecord& bounds, bool horizontal) {
  AlignmentRecord b = bounds;
  if (records.size() < 2 || !b.valid()) return false;
  // Works on a copy that replaces the records only at the end, because a later check can still
  // fail.
  std::vector<AlignmentRecord> work = records;
  sortByCentre(work, horizontal);
  double total = 0, cross = 0;
  for (AlignmentRecord& r : work) {
    if (!r.valid()) return false;
    const double a = r.aspect;
    if (std::isfinite(a) && a > 0) {
      // Brings the block to its aspect by shrinking one side, never by growing the other: with
      // aspect 1, both 200 x 100 and 100 x 200 become 100 x 100.
      if (a < r.width / r.height) r.width = a * r.height;
      if (a > r.width / r.height) r.height = r.width / a;
    }
    total += mainSize(r, horizontal);
    cross = std::max(cross, crossSize(r, horizontal));
  }
  if (!(total > 0) || !(cross > 0)) return false;
  const double length = mainSize(b, horizontal);
  // One factor for all blocks keeps their relative sizes, and the 1.0 prevents enlarging. A total
  // of 400 in a length of 200 gives 0.5, or less if the cross axis is tighter.
  const double e = std::min({1.0, length / total, crossSize(b, horizontal) / cross});
  if (!(e > 0)) return false;
  double scaledTotal = 0;
  for (AlignmentRecord& r : work) {
    r.width *= e;
    r.height *= e;
    scaledTotal += mainSize(r, horizontal);
  }
  // Equal gaps also stand before the first block and after the last, hence size + 1. Two blocks of
  // 20 in a length of 100 get gaps of 20 and start at 20 and 60.
  const double gap = std::max((length - scaledTotal) / double(work.size() + 1), 0.0);
  double p = mainPos(b, horizontal) + gap;
  for (AlignmentRecord& r : work) {
    mainPos(r, horizontal) = p;
    p += mainSize(r, horizontal) + gap;
    crossPos(r, horizontal) =
        holdInside(crossPos(r, horizontal), crossSize(r, horizontal), crossPos(b, horizontal), crossSize(b, horizontal));
  }
  records = work;
  return true;
}

bool scaleFramesAboutOrigin(std::vector<AlignmentRecord>& members, const AlignmentRecord& from,
                            const AlignmentRecord& to, double minimumSize) {
  if (members.empty() || !from.valid() || !to.valid() || !std::isfinite(minimumSize) || !(minimumSize > 0)) return false;
  const double ax = to.width / from.width, ay = to.height / from.height;
  // Finite sizes can still overflow or underflow in the division, so the factors are tested again.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !(ax > 0) || !(ay > 0)) return false;
  for (const AlignmentRecord& m : members) {
    if (!m.valid() || ax * m.width < minimumSize || ay * m.height < minimumSize) return false;
  }
  for (AlignmentRecord& m : members) {
    // With from at x 100 and 200 wide, and to at x 0 and 100 wide, a member at 150 and 40 wide
    // moves to 25 and becomes 20 wide.
    m.x = to.x + (m.x - from.x) * ax;
    m.y = to.y + (m.y - from.y) * ay;
    m.width *= ax;
    m.height *= ay;
  }
  return true;
}

}  // namespace vex::pins
