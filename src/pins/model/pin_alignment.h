#pragma once
// Aligning and distributing blocks of pins: plain rectangles in top-down
// coordinates (y measured down from the top of a screen's visible frame),
// each with the aspect it keeps when scaled. No Qt.

#include <vector>

namespace vex::pins {

enum PinAlignmentAction : int {
  kAlignLeft = 0,
  kAlignRight = 1,
  kAlignTop = 2,
  kAlignHorizontalCenter = 3,
  kAlignVerticalCenter = 4,
  kAlignBottom = 5,
  kDistributeVertically = 6,
  kDistributeHorizontally = 7,
};

struct AlignmentRecord {
  double x = 0, y = 0, width = 0, height = 0, aspect = 0;
  int order = 0;  // the caller's index, carried through sorting
  bool valid() const;
};

bool alignFramesInBounds(std::vector<AlignmentRecord>& records, const AlignmentRecord& bounds, int action);
bool distributeKeepingSizes(std::vector<AlignmentRecord>& records, const AlignmentRecord& bounds, bool horizontal);
bool distributeScaled(std::vector<AlignmentRecord>& records, const AlignmentRecord& bounds, bool horizontal);
// Maps members from one rectangle into another; fails (nothing changed) when a member would get below the minimum.
bool scaleFramesAboutOrigin(std::vector<AlignmentRecord>& members, const AlignmentRecord& from,
                            const AlignmentRecord& to, double minimumSize);
// Stable order by centre along the axis.
void sortByCentre(std::vector<AlignmentRecord>& records, bool horizontal);

}  // namespace vex::pins
