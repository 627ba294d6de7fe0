// The viewport maths of long-image editing and the screen an editing window
// opens on.
#include "capture/overlay/state/long_editing_viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vex::capture {
namespace long_editing_viewport_test {
namespace {

// The scale comes from the side across the scroll, where the image fills the view: 1600 / 800 = 2
// for a vertical scroll. The long side would give 5000 / 600, which has nothing to do with the
// zoom.
TEST(LongEditingViewport, PixelsPerPointFollowTheScrollAxis) {
  struct Case {
    QSizeF image, view;
    bool horizontal;
    double backing, expected;
  };
  // Every comparison with NaN is false, so whether a clamp to 1 catches it depends on the order of
  // its operands. The last row pins that the result is 1 and not NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {{1600, 5000}, {800, 600}, false, 1, 2},    // vertical: widths
      {{5000, 1200}, {800, 600}, true, 1, 2},     // horizontal: heights
      {{100, 400}, {0.5, 600}, false, 1, 100},    // a view below 1 pt counts as 1
      {{0, 400}, {800, 600}, false, 2, 2},        // no pixels: the backing scale
      {{0, 400}, {800, 600}, false, 0.5, 1},      // which is at least 1
      {{0, 400}, {800, 600}, false, nan, 1},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(longEditingPixelsPerPoint(c.image, c.view, c.horizontal, c.backing), c.expected)
        << c.image.width() << "x" << c.image.height();
}

TEST(LongEditingViewport, DocumentSizeIsTheImageInPointsUnlessPinned) {
  // Unpinned, both sides are divided by the pixels per point: 1600 / 2 by 5000 / 2. Pinned, the
  // given size comes back whatever the image and scale are.
  EXPECT_EQ(longEditingDocumentSize({1600, 5000}, 2, {}, false), QSizeF(800, 2500));
  EXPECT_EQ(longEditingDocumentSize({1600, 5000}, 2, {320, 240}, true), QSizeF(320, 240));
}

TEST(LongEditingViewport, ContentsRectAndSourcePixelsOfTheOffset) {
  struct Case {
    QPointF offset;
    QSizeF document, selection;
    QRectF contents;
    QRectF pixels;  // of a 1600 x 5000 image
  };
  // The contents rect is in fractions of the document, 600 / 2500 = 0.24 high, with y measured
  // upwards. Image rows count downwards, so the first row is (1 - 0 - 0.24) * 5000 = 3800. In the
  // third case the selection is taller than the document, and the fraction stops at 1 instead of
  // reaching 2.
  const Case cases[] = {
      // Offset zero shows the document's lower end: the last rows of the image.
      {{0, 0}, {800, 2500}, {800, 600}, {0, 0, 1, 0.24}, {0, 3800, 1600, 1200}},
      {{0, 1900}, {800, 2500}, {800, 600}, {0, 0.76, 1, 0.24}, {0, 0, 1600, 1200}},
      {{0, 0}, {800, 300}, {800, 600}, {0, 0, 1, 1}, {0, 0, 1600, 5000}},
  };
  for (const Case& c : cases) {
    const QRectF contents = longEditingContentsRect(c.offset, c.document, c.selection);
    EXPECT_NEAR(contents.x(), c.contents.x(), 1e-9);
    EXPECT_NEAR(contents.y(), c.contents.y(), 1e-9);
    EXPECT_NEAR(contents.width(), c.contents.width(), 1e-9);
    EXPECT_NEAR(contents.height(), c.contents.height(), 1e-9);
    // The computed rect is passed on, not the expected one, so this checks the two steps as a
    // chain. Pixels get a looser tolerance because rounding errors in the fractions are multiplied
    // by up to 5000.
    const QRectF pixels = longEditingSourcePixels(contents, {1600, 5000});
    EXPECT_NEAR(pixels.y(), c.pixels.y(), 1e-6);
    EXPECT_NEAR(pixels.height(), c.pixels.height(), 1e-6);
    EXPECT_NEAR(pixels.width(), c.pixels.width(), 1e-6);
  }
  // A document without width has no fraction to give: the result is a null rect, not a division by
  // zero.
  EXPECT_TRUE(longEditingContentsRect({0, 0}, {0, 100}, {10, 10}).isNull());
}

TEST(LongEditingViewport, OffsetsStayOnTheDocument) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    QPointF offset;
    QSizeF document;
    QPointF expected;
  };
  // Each axis is held between 0 and document minus selection, here 2500 - 600 = 1900 and 1000 -
  // 800 = 200. A document smaller than the selection leaves only 0. A NaN coordinate becomes 0
  // without disturbing the other one.
  const Case cases[] = {
      {{0, -5}, {800, 2500}, {0, 0}},      {{0, 5000}, {800, 2500}, {0, 1900}}, {{30, 100}, {800, 2500}, {0, 100}},
      {{0, 100}, {800, 300}, {0, 0}},      {{nan, 100}, {800, 2500}, {0, 100}}, {{900, 0}, {1000, 600}, {200, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clampLongEditingOffset(c.offset, c.document, {800, 600}), c.expected)
        << c.offset.x() << "," << c.offset.y();
}

TEST(LongEditingViewport, WheelMovesAlongTheScrollAxisOnly) {
  struct Case {
    QPointF offset;
    double delta;
    bool horizontal;
    QPointF expected;
  };
  // Larger than the selection on both axes, so a wheel step applied to the wrong axis would show.
  // The limits are 2200 across and 1900 up.
  const QSizeF document(3000, 2500), selection(800, 600);
  // Horizontally the delta is subtracted: 50 - (-30) = 80, and 50 - 80 stops at 0.
  const Case cases[] = {
      // Wheel up (positive) shows what lies above: the offset grows upwards.
      {{0, 100}, 30, false, {0, 130}},     {{0, 100}, 3000, false, {0, 1900}},  {{0, 100}, -200, false, {0, 0}},
      {{50, 100}, -30, true, {80, 100}},   {{50, 100}, 80, true, {0, 100}},     {{2100, 0}, -500, true, {2200, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(longEditingOffsetAfterWheel(c.offset, c.delta, c.horizontal, document, selection), c.expected)
        << c.delta << (c.horizontal ? " horizontal" : " vertical");
}

TEST(LongEditingViewport, ScrollerRunsFromTheDocumentsStart) {
  struct Case {
    QPointF offset;
    QSizeF document;
    bool horizontal;
    bool enabled;
    double knob, value;
  };
  const QSizeF selection(800, 600);
  // The value is the distance from the start over the room to scroll. Vertically the start is the
  // largest offset, so it is 1 - 950 / 1900 = 0.5; horizontally it is 550 / (1900 - 800) = 0.5.
  const Case cases[] = {
      {{0, 1900}, {800, 2500}, false, true, 0.24, 0.0},  // vertical at its top: knob at the top
      {{0, 0}, {800, 2500}, false, true, 0.24, 1.0},     // at its bottom
      {{0, 950}, {800, 2500}, false, true, 0.24, 0.5},
      {{0, 0}, {800, 500}, false, false, 1.0, 0.0},      // fits: no scroller
      {{550, 0}, {1900, 600}, true, true, 800.0 / 1900, 0.5},
      {{0, 0}, {0, 0}, false, false, 1.0, 0.0},          // empty document
  };
  for (const Case& c : cases) {
    const auto s = longEditingScrollerState(c.offset, c.document, selection, c.horizontal);
    EXPECT_EQ(s.enabled, c.enabled) << c.offset.y();
    EXPECT_NEAR(s.knobProportion, c.knob, 1e-9) << c.offset.y();
    EXPECT_NEAR(s.value, c.value, 1e-9) << c.offset.y();
  }
  // Editing opens at the start of the image: the top is the largest vertical offset, the left edge
  // is 0.
  EXPECT_EQ(longEditingInitialOffset({800, 2500}, selection, false), QPointF(0, 1900));
  EXPECT_EQ(longEditingInitialOffset({1900, 600}, selection, true), QPointF(0, 0));
}

TEST(LongEditingViewport, ScrollerPagesAndKnob) {
  const QSizeF selection(800, 600), tall(800, 2500), wide(3000, 600);
  using P = LongEditingScrollerPart;
  struct Case {
    QPointF offset;
    P part;
    double value;
    bool horizontal;
    QPointF expected;
  };
  // Paging works from the current offset and a knob position replaces it. A horizontal page is 85
  // % of 800 = 680 and adds to the offset, while a vertical page towards the end subtracts.
  const Case cases[] = {
      {{0, 1900}, P::PageTowardsEnd, 0, false, {0, 1390}},    // 85 % of 600 down the page
      {{0, 100}, P::PageTowardsEnd, 0, false, {0, 0}},        // never past the end
      {{0, 1800}, P::PageTowardsStart, 0, false, {0, 1900}},  // never past the top
      {{0, 0}, P::Knob, 0, false, {0, 1900}},                 // knob at the top shows the top
      {{0, 1900}, P::Knob, 1, false, {0, 0}},                 // dragged to the end shows the end
      {{0, 0}, P::PageTowardsEnd, 0, true, {680, 0}},
      {{1000, 0}, P::Knob, 1.5, true, {2200, 0}},             // values beyond 1 are the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(longEditingOffsetForScroller(c.offset, c.part, c.value, c.horizontal ? wide : tall, selection,
                                           c.horizontal),
              c.expected)
        << int(c.part) << " " << c.offset.x() << "," << c.offset.y();
}

TEST(LongEditingViewport, ScreenHoldingThePoint) {
  const std::vector<QRectF> frames{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};
  struct Case {
    QPointF point;
    int screen;
  };
  // Frames own their left and top edges but not their right and bottom ones, so x = 1440 belongs
  // to the second screen alone. QRectF::contains counts all edges and would find the first screen
  // there. A point on no screen gives -1, not the nearest one.
  const Case cases[] = {{{10, 10}, 0}, {{1440, 5}, 1}, {{1439.5, 899}, 0}, {{5000, 5}, -1}, {{-1, 5}, -1}, {{10, 900}, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(screenIndexContainingPoint(frames, c.point), c.screen) << c.point.x() << "," << c.point.y();
}

}  // namespace
}  // namespace long_editing_viewport_test
}  // namespace vex::capture
