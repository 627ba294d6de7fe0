#pragma once
// Resizing a whole layout group by the edge of one member: the members'
// content rectangles are scaled together about the edge of their common
// bounds opposite the handle (its centre on an axis the handle leaves
// alone), so the group keeps its arrangement. Plain values in global screen
// points (y up), no Qt.

#include "pins/model/pin_geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vex::pins {

// The smallest rectangle holding all of them (an empty rectangle for none).
PinRect unionOfRects(const std::vector<PinRect>& rects);

// The members' rectangles scaled by (sx, sy) about the fixed point the handle
// gives (1 left, 2 top, 4 right, 8 bottom); none when a member would end
// narrower or lower than the minimum, or a factor is not a positive number.
std::optional<std::vector<PinRect>> resizedLayoutGroupContents(const std::vector<PinRect>& contents,
                                                                const PinRect& bounds, uint32_t handle, double sx,
                                                                double sy, double minimumSide);

}  // namespace vex::pins
