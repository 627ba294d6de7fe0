/*
 * Exercises the whiteboard's geometry: zooming and dragging the picture with its strokes, hitting
 * toolbar cells and sizing a pinned copy. Strokes are kept in view coordinates, so a zoom or drag
 * has to move them together with sourceRect. Zoom and drag change the state passed in, while the
 * toolbar and pin calls work from sizes alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop_tools/whiteboard_model.h"

namespace vex::desktop_tools {
namespace whiteboard_model_test {
namespace {

constexpr double kW = 1512, kH = 982;

// The picture fills the view exactly, so its later offsets read directly as how far it moved.
WhiteboardState opened() {
  WhiteboardState s;
  s.sourceRect = {0, 0, kW, kH};
  return s;
}

TEST(WhiteboardModel, ZoomsInStepsWithinBounds) {
  WhiteboardState s = opened();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(whiteboardZoom(s, {700, 500}, 1, kW, kH));
  // Each step multiplies the scale by 1.1, and 1.1 to the fifth is 1.61051.
  EXPECT_NEAR(s.sourceScale, 1.61051, 1e-9);
  for (int i = 0; i < 40; ++i) whiteboardZoom(s, {700, 500}, 1, kW, kH);
  EXPECT_EQ(s.sourceScale, 8);
  EXPECT_FALSE(whiteboardZoom(s, {700, 500}, 1, kW, kH));
  for (int i = 0; i < 80; ++i) whiteboardZoom(s, {700, 500}, 0, kW, kH);  // zero delta zooms out
  EXPECT_EQ(s.sourceScale, 0.05);
}

TEST(WhiteboardModel, ZoomKeepsThePointUnderThePointerAndStrokesGlued) {
  WhiteboardState s = opened();
  s.strokes = {{{300, 200}, {400, 300}}};
  const Vec2 p{300, 200};
  whiteboardZoom(s, p, 1, kW, kH);
  // Distances from the pointer grow by 1.1: the left edge goes from 0 to 300 - 330 = -30, and the
  // stroke point 100 away ends up 110 away.
  EXPECT_NEAR(s.sourceRect.x, 300 - 1.1 * 300, 1e-9);
  EXPECT_NEAR(s.sourceRect.width, kW * 1.1, 1e-9);
  EXPECT_NEAR(s.strokes[0][0].x, 300, 1e-9);  // the stroke point under the pointer stays
  EXPECT_NEAR(s.strokes[0][1].x, 300 + 110, 1e-9);
  EXPECT_NEAR(s.strokes[0][1].y, 200 + 110, 1e-9);
}

TEST(WhiteboardModel, DragsKeepThirtyTwoPointsVisible) {
  const struct {
    Vec2 to;
    Box expected;
  } cases[] = {{{-5000, 500}, {32 - kW, 0, kW, kH}},
               {{5000, 500}, {kW - 32, 0, kW, kH}},
               {{500, 5000}, {0, kH - 32, kW, kH}},  // far up (y up): bottom edge at H - 32
               {{500, -5000}, {0, 32 - kH, kW, kH}},
               {{600, 450}, {100, -50, kW, kH}}};
  for (const auto& c : cases) {
    WhiteboardState s = opened();
    s.strokes = {{{500, 500}}};
    // whiteboardDragTo works from the start point and rectangle, so both must be set first.
    // Dragging to x = -5000 would shift by -5500, but the limit of 32 - 1512 = -1480 leaves a
    // strip of 32 points in view.
    s.dragStart = {500, 500};
    s.dragStartRect = s.sourceRect;
    whiteboardDragTo(s, c.to, kW, kH);
    EXPECT_EQ(s.sourceRect, c.expected) << c.to.x << "," << c.to.y;
    // Strokes follow the limited shift, not the pointer's; otherwise they would come off the
    // picture at an edge.
    EXPECT_NEAR(s.strokes[0][0].x, 500 + c.expected.x, 1e-9);
  }
  EXPECT_EQ(keepVisible({-5000, 0, 0, 0}, kW, kH).x, -5000);  // empty rectangles are left alone
}

// Nine cells of 62 make 558, centred at (1512 - 558) / 2 = 477. The near edges belong to the bar
// and the far ones do not: y 61 hits, y 62 = 18 + 44 misses.
TEST(WhiteboardModel, ToolbarCellsBackgroundAndPinSize) {
  const Box bar = whiteboardToolbarRect(kW);
  EXPECT_EQ(bar, (Box{477, 18, 558, 44}));
  const struct {
    Vec2 p;
    int index;
  } cells[] = {{{477, 30}, 0}, {{477 + 62 * 3 + 10, 30}, 3}, {{1034, 61}, 8}, {{476, 30}, -1}, {{600, 62}, -1}};
  for (const auto& c : cells) EXPECT_EQ(whiteboardToolbarIndexAtPoint(kW, c.p), c.index);
  // Cells widened for longer labels keep the bar centred and hit where drawn.
  EXPECT_EQ(whiteboardToolbarRect(kW, 80), (Box{396, 18, 720, 44}));
  const struct {
    Vec2 p;
    int index;
  } wide[] = {{{396, 30}, 0}, {{396 + 80 * 3 + 79, 30}, 3}, {{1115, 61}, 8}, {{395, 30}, -1}, {{1116, 30}, -1}};
  for (const auto& c : wide) EXPECT_EQ(whiteboardToolbarIndexAtPoint(kW, c.p, 80), c.index);
  EXPECT_EQ(toggledBackground(0xFFFFFFFF), 0xFF000000u);
  EXPECT_EQ(toggledBackground(0xFF000000), 0xFFFFFFFFu);
  EXPECT_EQ(toggledBackground(0xFF123456), 0xFFFFFFFFu);
  // Both sides shrink by the same 0.3, 3024 to 907 and 1964 to 589, which keeps the proportions.
  const PinSize pin = whiteboardPinSize(3024, 1964, 1512, 950);
  EXPECT_NEAR(pin.width, 907, 0.5);
  EXPECT_NEAR(pin.height, 589, 0.5);
  EXPECT_EQ(whiteboardPinSize(100, 50, 1512, 950).width, 100);  // never enlarged
  EXPECT_EQ(whiteboardPinSize(0, 50, 1512, 950).width, 0);
}

}  // namespace
}  // namespace whiteboard_model_test
}  // namespace vex::desktop_tools
