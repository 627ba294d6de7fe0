/*
 * Checks the whiteboard's view arithmetic, with numbers small enough to work out by hand. The
 * tests share one WhiteboardViewport model, where view = document × scale + offset. The zoom and
 * pan functions change a viewport in place, while the mapping, layer and image functions turn it
 * into points, a transform or a draw plan. The clamp and region tests need no viewport and work on
 * plain rectangles against an 800 x 600 view. Results that are exact in binary are compared with
 * EXPECT_EQ, and results that pass through the 1.1 zoom factor mostly with EXPECT_NEAR.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "annotation/hit_testing/whiteboard_viewport.h"

namespace vex::annotation {

namespace hit_testing_whiteboard_viewport_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const PlaneRect kView{0, 0, 800, 600};

TEST(WhiteboardMapping, ViewIsDocumentTimesScalePlusOffset) {
  WhiteboardViewport vp;
  vp.scale = 2;
  vp.offset = {100, 50};
  EXPECT_EQ(whiteboardViewPointForDocumentPoint(vp, {10, 20}), (PlanePoint{120, 90}));
  EXPECT_EQ(whiteboardDocumentPointForViewPoint(vp, {120, 90}), (PlanePoint{10, 20}));
  // The offset moves only the origin, while the size takes the scale alone: 30 x 40 becomes 60 x
  // 80.
  EXPECT_EQ(whiteboardViewRectForDocumentRect(vp, {10, 20, 30, 40}), (PlaneRect{120, 90, 60, 80}));
  vp.scale = 0;  // never divides by zero
  // x is 1 away from the offset, so a plain division by the zero scale would give infinity and
  // fail the check below.
  const PlanePoint p = whiteboardDocumentPointForViewPoint(vp, {101, 50});
  EXPECT_TRUE(std::isfinite(p.x));
}

TEST(WhiteboardZoom, OneStepAboutThePointerKeepsItsDocumentPoint) {
  WhiteboardViewport vp;
  // Keeping the pointer's document point fixed means offset = pointer - scale × document point.
  // From scale 1 that is 400 - 1.1 × 400 = -40 and 300 - 1.1 × 300 = -30.
  EXPECT_EQ(zoomWhiteboardAtPoint(vp, {400, 300}, 1), WhiteboardZoomResult::Zoomed);
  EXPECT_NEAR(vp.scale, 1.1, 1e-12);
  EXPECT_NEAR(vp.offset.x, -40, 1e-9);
  EXPECT_NEAR(vp.offset.y, -30, 1e-9);

  // One step in and one out at the same pointer must cancel in both scale and offset. The step out
  // about (400, 300) further down relies on this to land on scale 1 and offset 0.
  const PlanePoint before = whiteboardDocumentPointForViewPoint(vp, {123, 456});
  zoomWhiteboardAtPoint(vp, {123, 456}, 1);
  zoomWhiteboardAtPoint(vp, {123, 456}, -1);
  const PlanePoint after = whiteboardDocumentPointForViewPoint(vp, {123, 456});
  EXPECT_NEAR(vp.scale, 1.1, 1e-9);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  zoomWhiteboardAtPoint(vp, {400, 300}, -1);
  EXPECT_NEAR(vp.scale, 1.0, 1e-9);
  EXPECT_NEAR(vp.offset.x, 0, 1e-9);
  EXPECT_NEAR(vp.offset.y, 0, 1e-9);
}

TEST(WhiteboardZoom, PreciseDeltasAccumulateAndAReversalStartsAgain) {
  WhiteboardViewport vp;
  // Four of these make one whole step. Three leave the scale untouched and only fill the
  // accumulator; the fourth zooms and empties it.
  const double quarter = 3.0 / kWhiteboardPreciseDeltaDivisor;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(zoomWhiteboardAtPoint(vp, {0, 0}, quarter), WhiteboardZoomResult::Unchanged);
  EXPECT_EQ(vp.scale, 1.0);
  EXPECT_EQ(zoomWhiteboardAtPoint(vp, {0, 0}, quarter), WhiteboardZoomResult::Zoomed);
  EXPECT_NEAR(vp.scale, 1.1, 1e-12);
  EXPECT_NEAR(vp.wheelAccumulator, 0, 1e-12);

  WhiteboardViewport reversed;
  zoomWhiteboardAtPoint(reversed, {0, 0}, quarter);
  zoomWhiteboardAtPoint(reversed, {0, 0}, quarter);
  zoomWhiteboardAtPoint(reversed, {0, 0}, -quarter);  // drops the half step, keeps -0.25
  EXPECT_NEAR(reversed.wheelAccumulator, -quarter, 1e-12);
  // The first positive quarter reverses direction again, so -0.25 is dropped rather than
  // cancelled. The accumulator goes to 0.25 and then 0.5, still short of a step.
  zoomWhiteboardAtPoint(reversed, {0, 0}, quarter);
  zoomWhiteboardAtPoint(reversed, {0, 0}, quarter);
  EXPECT_EQ(reversed.scale, 1.0);
}

TEST(WhiteboardZoom, ScaleStaysBetween005And8) {
  WhiteboardViewport vp;
  vp.scale = 7.5;
  // 7.5 × 1.1 would be 8.25, so the scale stops at exactly 8 and the call still counts as a zoom.
  EXPECT_EQ(zoomWhiteboardAtPoint(vp, {10, 10}, 1), WhiteboardZoomResult::Zoomed);
  EXPECT_EQ(vp.scale, 8.0);
  const PlanePoint offset = vp.offset;
  // At the limit the offset must stay put too, or repeated wheel steps would slide the board
  // without zooming it.
  EXPECT_EQ(zoomWhiteboardAtPoint(vp, {10, 10}, 1), WhiteboardZoomResult::Unchanged);
  EXPECT_EQ(vp.offset, offset);

  WhiteboardViewport small;
  EXPECT_EQ(zoomWhiteboardAtPoint(small, {0, 0}, -1000), WhiteboardZoomResult::Zoomed);
  EXPECT_EQ(small.scale, kWhiteboardMinimumScale);
  WhiteboardViewport huge;
  EXPECT_EQ(zoomWhiteboardAtPoint(huge, {0, 0}, 1e6), WhiteboardZoomResult::Zoomed);  // 1.1^1e6 overflows
  EXPECT_EQ(huge.scale, kWhiteboardMinimumScale);
  // A NaN must not enter the accumulator, because each later sum would then be NaN as well.
  EXPECT_EQ(zoomWhiteboardAtPoint(huge, {0, 0}, kNaN), WhiteboardZoomResult::Unchanged);
  EXPECT_TRUE(std::isfinite(huge.wheelAccumulator));
}

TEST(WhiteboardPan, DragMovesTheOffsetByThePointerTravel) {
  WhiteboardViewport vp;
  vp.offset = {10, 20};
  EXPECT_FALSE(updateWhiteboardSourceDrag(vp, {5, 5}));  // no drag running
  beginWhiteboardSourceDrag(vp, {100, 100});
  // The pointer travelled (30, -10) from the press, so the offset goes from (10, 20) to (40, 10).
  EXPECT_TRUE(updateWhiteboardSourceDrag(vp, {130, 90}));
  EXPECT_EQ(vp.offset, (PlanePoint{40, 10}));
  // The release is where the last update was, so finish reports no change, although the drag as a
  // whole moved the offset.
  EXPECT_FALSE(finishWhiteboardSourceDrag(vp, {130, 90}));
  EXPECT_FALSE(vp.draggingSource);

  beginWhiteboardSourceDrag(vp, {50, 50});
  EXPECT_FALSE(finishWhiteboardSourceDrag(vp, {50, 50}));  // ends where it began: unchanged
  EXPECT_EQ(vp.offset, (PlanePoint{40, 10}));
}

TEST(WhiteboardLayer, TransformAboutTheAnchorMapsDocumentToView) {
  WhiteboardViewport vp;
  vp.scale = 2;
  vp.offset = {10, 20};
  const PlaneRect bounds{0, 0, 800, 600};
  // Solving the formula below for t gives t = offset + (scale - 1) × A. With A at (400, 300) that
  // is 10 + 400 = 410 and 20 + 300 = 320.
  const auto t = whiteboardLayerTransform(vp, bounds, 0.5, 0.5);
  EXPECT_EQ(t.translateX, 410);
  EXPECT_EQ(t.translateY, 320);
  // A layer scaling about its anchor A: p' = A + s(p - A) + t.
  for (PlanePoint p : {PlanePoint{0, 0}, PlanePoint{123, 45}, PlanePoint{800, 600}}) {
    const PlanePoint mapped{400 + t.scale * (p.x - 400) + t.translateX, 300 + t.scale * (p.y - 300) + t.translateY};
    EXPECT_EQ(mapped, whiteboardViewPointForDocumentPoint(vp, p));
  }
}

TEST(ClampRectIntoBounds, IntersectsGrowsToTwoPointsAndStaysInside) {
  // The rectangle is cut to the bounds first and grown afterwards. For {799.5, 300, 5, 1} the cut
  // leaves 0.5 x 1, which grows to 2 x 2 and shifts left to x 798 so that it ends at 800. Growth
  // applies only where something is left: off-screen, empty and NaN input gives an empty
  // rectangle.
  struct Case { PlaneRect rect, bounds, expected; } cases[] = {
      {{100, 100, 50, 40}, kView, {100, 100, 50, 40}},
      {{-50, -20, 100, 60}, kView, {0, 0, 50, 40}},
      {{750, 580, 100, 100}, kView, {750, 580, 50, 20}},
      {{150, 140, -50, -40}, kView, {100, 100, 50, 40}},  // standardised first
      {{900, 700, 10, 10}, kView, {}},                    // off screen
      {{799.5, 300, 5, 1}, kView, {798, 300, 2, 2}},      // widened, moved back inside
      {{100, 100, 0, 10}, kView, {}},                     // empty
      {{kNaN, 100, 10, 10}, kView, {}},
      {{0, 0, 10, 10}, {0, 0, 1, 1}, {0, 0, 1, 1}},       // bounds smaller than 2
      {{0, 0, 10, 10}, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clampRectIntoBounds(c.rect, c.bounds), c.expected) << c.rect.x << "," << c.rect.y;
  }
}

TEST(WhiteboardRegion, HighlightThenWindowThenANonFullScreenSelection) {
  const PlaneRect highlight{10, 10, 100, 100}, window{200, 200, 300, 200}, selection{50, 60, 70, 80};
  EXPECT_EQ(whiteboardRegionForSetup(highlight, window, selection, kView), highlight);
  // A highlight 1.5 points wide is passed over however tall it is, and the window comes next.
  EXPECT_EQ(whiteboardRegionForSetup({10, 10, 1.5, 100}, window, selection, kView), window);
  EXPECT_EQ(whiteboardRegionForSetup({}, std::nullopt, selection, kView), selection);
  // A selection covering the whole view is not taken; the window under the pointer is.
  EXPECT_EQ(whiteboardRegionForSetup({}, window, {0.5, 1, 799.5, 599}, kView), window);
  // The same nearly full selection is refused even when nothing else is left, so there is no
  // region at all.
  EXPECT_EQ(whiteboardRegionForSetup({}, std::nullopt, {0.5, 1, 799.5, 599}, kView), std::nullopt);
  EXPECT_EQ(whiteboardRegionForSetup({}, PlaneRect{700, 500, 300, 300}, {}, kView), (PlaneRect{700, 500, 100, 100}));
  EXPECT_EQ(whiteboardRegionForSetup({}, PlaneRect{900, 900, 30, 30}, {}, kView), std::nullopt);
}

TEST(WhiteboardImage, PixelSizeFollowsTheSnapshotDensity) {
  WhiteboardViewport vp;
  // The snapshot has 1600 pixels for 800 points, a density of 2, which wins over the backing scale
  // of 1. The 100 x 50 region therefore becomes 200 x 100 pixels.
  const auto plan = whiteboardImagePlan(vp, {100, 100, 100, 50}, kView, {100, 100, 100, 50}, PlaneSize{1600, 1200}, 1);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->pixelWidth, 200);
  EXPECT_EQ(plan->pixelHeight, 100);
  EXPECT_EQ(plan->sourceDrawRect, (PlaneRect{0, 0, 200, 100}));

  vp.scale = 2;
  vp.offset = {-100, -100};  // source now at view (100, 100), 200 x 100
  const auto zoomed = whiteboardImagePlan(vp, {150, 120, 50, 40}, kView, {100, 100, 100, 50}, std::nullopt, 0.5);
  ASSERT_TRUE(zoomed);  // backing scale below 1 counts as 1
  EXPECT_EQ(zoomed->pixelWidth, 50);
  // The draw rectangle is relative to the region's corner: the source starts at (100, 100) and the
  // region at (150, 120), hence -50 and -20. Its full size is kept, so it reaches beyond the 50 x
  // 40 image.
  EXPECT_EQ(zoomed->sourceDrawRect, (PlaneRect{-50, -20, 200, 100}));

  EXPECT_FALSE(whiteboardImagePlan(vp, {900, 900, 100, 100}, kView, {0, 0, 10, 10}, std::nullopt, 2));
  // Only the strip from 799 to 800 is visible. One point of width is too little for an image,
  // whether the view's edge cuts it down or the region is given that way, as in the next check.
  EXPECT_FALSE(whiteboardImagePlan(vp, {799, 0, 100, 100}, kView, {0, 0, 10, 10}, std::nullopt, 2));
  EXPECT_FALSE(whiteboardImagePlan(vp, {0, 0, 1, 100}, kView, {0, 0, 10, 10}, std::nullopt, 2));
}

TEST(WhiteboardBackground, BlackWhenDarkElseWhite) {
  EXPECT_EQ(whiteboardBackgroundColorForAppearance(true), 0xFF000000u);
  EXPECT_EQ(whiteboardBackgroundColorForAppearance(false), 0xFFFFFFFFu);
  const WhiteboardViewport fresh = freshWhiteboardViewport();
  EXPECT_EQ(fresh.scale, 1.0);
  EXPECT_EQ(fresh.offset, (PlanePoint{}));
}

}  // namespace
}  // namespace hit_testing_whiteboard_viewport_test

}  // namespace vex::annotation
