// A layout group resized by one edge: the members scale about the opposite
// edge of their bounds, and a movement that would shrink any member below the
// minimum is refused whole.
#include "pins/model/layout_group_resize.h"

#include <gtest/gtest.h>

#include <cmath>

namespace layout_group_resize_test {

using namespace vex::pins;

TEST(LayoutGroupResize, MembersScaleAboutTheEdgeOppositeTheHandle) {
  const std::vector<PinRect> members{{100, 100, 100, 50}, {300, 200, 100, 50}};
  const PinRect bounds = unionOfRects(members);
  ASSERT_EQ(bounds, (PinRect{100, 100, 300, 150}));
  const struct {
    const char* name;
    uint32_t handle;
    double sx, sy;
    PinRect first, second;
  } cases[] = {
      // Right edge: the left edge stays, the vertical centre (175) stays.
      {"right", 4, 2, 2, {100, 25, 200, 100}, {500, 225, 200, 100}},
      // Left edge: the right edge (400) stays.
      {"left", 1, 0.5, 0.5, {250, 137.5, 50, 25}, {350, 187.5, 50, 25}},
      // Top edge (y up): the bottom edge (100) stays.
      {"top", 2, 1, 2, {100, 100, 100, 100}, {300, 300, 100, 100}},
      // Bottom-right corner: the top-left corner (100, 250) stays.
      {"bottom right", 12, 1.5, 1.5, {100, 25, 150, 75}, {400, 175, 150, 75}},
  };
  for (const auto& c : cases) {
    const auto resized = resizedLayoutGroupContents(members, bounds, c.handle, c.sx, c.sy, 20);
    ASSERT_TRUE(resized) << c.name;
    EXPECT_EQ((*resized)[0], c.first) << c.name;
    EXPECT_EQ((*resized)[1], c.second) << c.name;
  }
  // 50 pt high members at 0.39 would end 19.5 pt high.
  EXPECT_FALSE(resizedLayoutGroupContents(members, bounds, 4, 0.39, 0.39, 20));
  EXPECT_TRUE(resizedLayoutGroupContents(members, bounds, 4, 0.4, 0.4, 20));
  EXPECT_FALSE(resizedLayoutGroupContents(members, bounds, 4, 0, 1, 20));
  EXPECT_FALSE(resizedLayoutGroupContents(members, bounds, 4, std::nan(""), 1, 20));
  EXPECT_EQ(unionOfRects({}), PinRect{});
}

}  // namespace layout_group_resize_test
