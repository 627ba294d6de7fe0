// Alignment and distribution of blocks by table, and the mapping of a
// block's members.
#include "pins/model/pin_alignment.h"

#include <gtest/gtest.h>

namespace pin_alignment_test {

using namespace vex::pins;

namespace {

// The three blocks lie inside 200 x 100 and differ in size, so a mixed-up edge or centre shows.
// The fifth value is width over height, as in 20 / 10 = 2.
std::vector<AlignmentRecord> three() {
  return {{10, 10, 20, 10, 2, 0}, {50, 40, 40, 20, 2, 1}, {120, 5, 10, 30, 1.0 / 3, 2}};
}

TEST(PinAlignment, AlignmentMovesEdgesOrCentresAndKeepsTheOtherAxisInside) {
  const AlignmentRecord bounds{0, 0, 200, 100, 0, 0};
  const struct {
    int action;
    std::vector<double> xs, ys;
  } cases[] = {
      {kAlignLeft, {0, 0, 0}, {10, 40, 5}},
      {kAlignRight, {180, 160, 190}, {10, 40, 5}},
      {kAlignHorizontalCenter, {90, 80, 95}, {10, 40, 5}},
      {kAlignTop, {10, 50, 120}, {0, 0, 0}},
      {kAlignVerticalCenter, {10, 50, 120}, {45, 40, 35}},
      {kAlignBottom, {10, 50, 120}, {90, 80, 70}},
  };
  // Each case needs fresh records because the call moves them in place. Right gives 200 - 20 = 180
  // for the first block and the centre half of that, 90. The other axis is already inside the
  // bounds, so it must come back unchanged.
  for (const auto& c : cases) {
    auto records = three();
    ASSERT_TRUE(alignFramesInBounds(records, bounds, c.action)) << c.action;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(records[i].x, c.xs[i]) << c.action << " #" << i;
      EXPECT_DOUBLE_EQ(records[i].y, c.ys[i]) << c.action << " #" << i;
    }
  }
  auto records = three();
  EXPECT_FALSE(alignFramesInBounds(records, bounds, 6));
  // One block without width is enough to refuse the whole list.
  records[1].width = 0;
  EXPECT_FALSE(alignFramesInBounds(records, bounds, kAlignLeft));
  std::vector<AlignmentRecord> none;
  EXPECT_FALSE(alignFramesInBounds(none, bounds, kAlignLeft));
}

TEST(PinAlignment, DistributionKeepingSizesSpacesTheCentresEvenly) {
  auto records = three();
  ASSERT_TRUE(distributeKeepingSizes(records, {0, 0, 200, 100, 0, 0}, true));
  // Largest half width 20: centres at 20, 100, 180.
  EXPECT_DOUBLE_EQ(records[0].x + records[0].width / 2, 20);
  EXPECT_DOUBLE_EQ(records[1].x + records[1].width / 2, 100);
  EXPECT_DOUBLE_EQ(records[2].x + records[2].width / 2, 180);
  std::vector<AlignmentRecord> one{{0, 0, 10, 10, 1, 0}};
  // A single block is refused, as there is no second centre to space it from.
  EXPECT_FALSE(distributeKeepingSizes(one, {0, 0, 200, 100, 0, 0}, true));
}

TEST(PinAlignment, DistributionWithScalingShrinksTogetherAndLeavesEqualGaps) {
  // Two 100-wide blocks in 150: scaled by 0.75, gaps of 0 around them.
  std::vector<AlignmentRecord> records{{0, 0, 100, 50, 2, 0}, {200, 0, 100, 50, 2, 1}};
  ASSERT_TRUE(distributeScaled(records, {0, 0, 150, 100, 0, 0}, true));
  EXPECT_DOUBLE_EQ(records[0].width, 75);
  EXPECT_DOUBLE_EQ(records[1].x, 75);
  // Room to spare: n + 1 equal gaps.
  records = {{0, 0, 20, 10, 2, 0}, {30, 0, 20, 10, 2, 1}};
  ASSERT_TRUE(distributeScaled(records, {0, 0, 100, 100, 0, 0}, true));
  // The blocks take 40 of 100, and the remaining 60 makes three gaps of 20, so the second block
  // starts at 20 + 20 + 20 = 60.
  EXPECT_DOUBLE_EQ(records[0].x, 20);
  EXPECT_DOUBLE_EQ(records[1].x, 60);
  // The aspect shrinks a block to its own proportions first.
  records = {{0, 0, 40, 10, 2, 0}, {50, 0, 20, 10, 2, 1}};
  ASSERT_TRUE(distributeScaled(records, {0, 0, 100, 100, 0, 0}, true));
  // At height 10 an aspect of 2 allows a width of 20, not 40.
  EXPECT_DOUBLE_EQ(records[0].width, 20);
}

TEST(PinAlignment, MembersMapIntoTheNewBlockUnlessTheyGetTooSmall) {
  std::vector<AlignmentRecord> members{{0, 0, 40, 40, 0, 0}, {60, 0, 40, 40, 0, 1}};
  // The block halves from 100 to 50, so the second member lands at 100 + 60 * 0.5 = 130. Its width
  // becomes exactly 20, which the minimum still accepts.
  EXPECT_TRUE(scaleFramesAboutOrigin(members, {0, 0, 100, 40, 0, 0}, {100, 50, 50, 20, 0, 0}, 20));
  EXPECT_DOUBLE_EQ(members[1].x, 130);
  EXPECT_DOUBLE_EQ(members[1].width, 20);
  const auto before = members;
  // Going from 50 to 40 wide would leave members of 20 * 0.8 = 16, below the minimum of 20.
  EXPECT_FALSE(scaleFramesAboutOrigin(members, {100, 50, 50, 20, 0, 0}, {0, 0, 40, 20, 0, 0}, 20));
  EXPECT_DOUBLE_EQ(members[0].x, before[0].x);  // nothing changed
}

}  // namespace

}  // namespace pin_alignment_test
