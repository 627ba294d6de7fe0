/*
 * Checks how rectangles in Qt's global coordinates become global pixel rectangles. One group maps
 * through a given screen, another first picks the screen with the largest overlap, and the rest
 * cover that choice, the scale limits and the rounding on their own. The two sample screens below
 * are shared by most of the tests, and their differing ratios make a wrong choice of screen
 * visible in the result.
 */
#include "platform/screen/screen_grab_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace screen_grab_geometry_test {

using namespace vex::platform;

namespace {

// Comparisons with NaN are false, so a test such as width <= 0 lets it through; that is why it
// gets cases of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two screens side by side: a 1920x1080 one at ratio 1 and a 2560x1440 one at
// ratio 2, which Qt reports as 1280x720 keeping its native top-left (1920, 0).
const ScreenPixelLayout kLeft{QRectF(0, 0, 1920, 1080), 1.0};
// The origin is already in pixels while the size is not, so only the distance from the origin is
// scaled: x = 2020 becomes 1920 + 100 * 2 = 2120.
const ScreenPixelLayout kRight{QRectF(1920, 0, 1280, 720), 2.0};

TEST(GlobalPixelMapping, MapsThroughTheScreenItLiesOn) {
  struct Case {
    const char* name;
    QRectF rect;
    ScreenPixelLayout screen;
    // In pixels, with halves rounded up here: a width of 100.25 at ratio 2 is 200.5 and gives 201,
    // and x = 1920.25 gives 1920 + 0.5, so 1921. A width of 0.2 would round to 0 and is raised to
    // 1.
    QRect expected;
  } cases[] = {
      {"whole left screen", QRectF(0, 0, 1920, 1080), kLeft, {0, 0, 1920, 1080}},
      {"whole right screen", QRectF(1920, 0, 1280, 720), kRight, {1920, 0, 2560, 1440}},
      {"inside the right screen", QRectF(2020, 50, 100, 30), kRight, {2120, 100, 200, 60}},
      {"halves round away from zero", QRectF(1920, 0, 100.25, 50), kRight, {1920, 0, 201, 100}},
      {"fractional origin", QRectF(1920.25, 10.75, 10, 10), kRight, {1921, 22, 20, 20}},
      {"tiny size keeps one pixel", QRectF(100, 100, 0.2, 0.2), kLeft, {100, 100, 1, 1}},
      {"scale 1.5", QRectF(10, 20, 101, 33), {QRectF(0, 0, 1280, 720), 1.5}, {15, 30, 152, 50}},
      {"bad scale counts as 1", QRectF(10, 20, 30, 40), {QRectF(0, 0, 100, 100), 5.0}, {10, 20, 30, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(globalPixelRectThroughScreen(c.rect, c.screen), c.expected);
  }
  EXPECT_EQ(globalPixelRectOfScreen(kRight), QRect(1920, 0, 2560, 1440));
}

// A desktop of three screens: the primary at ratio 1, one at ratio 2 to its
// right, one at ratio 1 below it.
TEST(GlobalPixelMapping, DesktopRectanglesMapThroughTheScreenHoldingMostOfThem) {
  const std::vector<ScreenPixelLayout> desktop{kLeft, kRight, {QRectF(0, 1080, 1280, 1024), 1.0}};
  struct Case {
    const char* name;
    QRectF rect;  // Qt global
    // Empty when no screen is overlapped. The straddling case has 40 of its 60 units on the
    // primary, so the whole rectangle uses ratio 1 and keeps its width.
    std::optional<QRect> expected;
  } cases[] = {
      {"primary screen", QRectF(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)},
      {"top-left corner of primary", QRectF(0, 0, 100, 50), QRect(0, 0, 100, 50)},
      {"ratio-2 screen", QRectF(1920, 0, 1280, 720), QRect(1920, 0, 2560, 1440)},
      {"inside the ratio-2 screen", QRectF(2020, 30, 100.25, 50), QRect(2120, 60, 201, 100)},
      {"screen below primary", QRectF(0, 1080, 1280, 1024), QRect(0, 1080, 1280, 1024)},
      {"straddling: most on primary", QRectF(1880, 560, 60, 20), QRect(1880, 560, 60, 20)},
      {"off every screen", QRectF(5000, 5000, 10, 10), std::nullopt},
      {"empty", QRectF(10, 10, 0, 100), std::nullopt},
      {"not a number", QRectF(kNaN, 10, 10, 10), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(globalPixelRectThroughScreens(desktop, c.rect), c.expected);
  }
}

TEST(GlobalPixelMapping, RefusesEmptyAndNonFiniteRectangles) {
  // Here a refusal is an empty QRect, not an empty optional as in the mapping through several
  // screens. NaN and infinity have to be caught before rounding, as neither converts to an int.
  for (QRectF r : {QRectF(0, 0, 0, 10), QRectF(0, 0, 10, -1), QRectF(kNaN, 0, 10, 10), QRectF(0, 0, 10, kNaN),
                   QRectF(0, 0, INFINITY, 10)}) {
    EXPECT_TRUE(globalPixelRectThroughScreen(r, kLeft).isEmpty());
  }
}

TEST(GlobalPixelMapping, LargestOverlapPicksTheDisplayAndKeepsTheEarlierOnTies) {
  const std::vector<QRectF> frames{kLeft.geometry, kRight.geometry};
  EXPECT_EQ(indexOfLargestOverlap(frames, QRectF(10, 10, 100, 100)), 0u);
  EXPECT_EQ(indexOfLargestOverlap(frames, QRectF(1900, 10, 100, 100)), 1u);   // 20 vs 80 wide
  EXPECT_EQ(indexOfLargestOverlap(frames, QRectF(1870, 10, 100, 100)), 0u);   // 50 vs 50: the earlier
  EXPECT_EQ(indexOfLargestOverlap(frames, QRectF(5000, 10, 100, 100)), std::nullopt);
  // It also starts exactly where the left screen ends, and a shared edge counts as no overlap.
  EXPECT_EQ(indexOfLargestOverlap(frames, QRectF(1920, 800, 100, 100)), std::nullopt);  // below the short screen
}

TEST(GlobalPixelMapping, BackingScaleOutsideOneToFourCountsAsOne) {
  // Both limits, 1 and 4, are themselves accepted, and 1.25 passes through unrounded.
  struct { double in, out; } cases[] = {{1, 1}, {1.25, 1.25}, {2, 2}, {4, 4}, {0, 1}, {5, 1}, {-2, 1}, {kNaN, 1}, {INFINITY, 1}};
  for (auto c : cases) EXPECT_EQ(sanitizedBackingScale(c.in), c.out) << c.in;
  EXPECT_EQ(roundHalfAwayFromZero(200.5), 201);
  // Adding 0.5 and taking the floor would give -200 here, so the sign has to be taken into
  // account.
  EXPECT_EQ(roundHalfAwayFromZero(-200.5), -201);
  EXPECT_EQ(roundHalfAwayFromZero(kNaN), 0);
}

}  // namespace

}  // namespace screen_grab_geometry_test
