/*
 * Checks the free functions behind hover recognition with tables of inputs and expected results. A
 * window list and a pointer position go in and the window to take comes out; an element answer for
 * that window is then weighed against the current highlight and the pending answer, and becomes
 * either a scheduled rectangle with a delay or nothing. Rectangle comparison, target matching and
 * stability levels are checked separately first. The tests share no mutable state, so their order
 * does not matter.
 */
#include "capture/recognition/hover_recognition_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace vex::capture {
namespace hover_rules_test {
namespace {

// NaN compares unequal to everything, itself included, so identical rows that use it must still
// come out as different or unusable.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The tolerance is 0.5 per coordinate and includes its limit: 10 against 10.5 is equal, 10 against
// 10.6 is not. Two empty rectangles are equal wherever they lie, but an empty one does not equal a
// real one.
TEST(HoverRules, RectsNearlyEqual) {
  struct Case {
    ElementRect a, b;
    bool equal;
  } cases[] = {
      {{}, {}, true},
      {{0, 0, 0, 5}, {3, 3, 5, 0}, true},  // both empty
      {{10, 10, 50, 20}, {10.5, 9.5, 50.5, 19.5}, true},
      {{10, 10, 50, 20}, {10.6, 10, 50, 20}, false},
      {{10, 10, 50, 20}, {}, false},
      {{kNan, 10, 50, 20}, {kNan, 10, 50, 20}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rectsNearlyEqual(c.a, c.b), c.equal);
}

// Process, window number and rectangle must agree together. Window number 0 on either side is a
// wildcard and matches 7, while 8 against 7 fails. Process 0 and empty rectangles do not match
// even themselves, so two unset targets cannot pair up. Rectangles get half a point of slack:
// 100.4 passes against 100 and 100.6 fails.
TEST(HoverRules, RecognitionTargetMatches) {
  const ElementRect r{100, 100, 400, 300};
  struct Case {
    int32_t pa;
    uint32_t wa;
    ElementRect ra;
    int32_t pb;
    uint32_t wb;
    ElementRect rb;
    bool match;
  } cases[] = {
      {42, 7, r, 42, 7, r, true},
      {42, 0, r, 42, 7, r, true},
      {42, 7, r, 42, 0, {100.4, 100, 400, 300}, true},
      {42, 7, r, 42, 8, r, false},
      {42, 7, r, 43, 7, r, false},
      {0, 7, r, 0, 7, r, false},
      {42, 7, r, 42, 7, {100.6, 100, 400, 300}, false},
      {42, 7, {}, 42, 7, {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recognitionTargetMatches(c.pa, c.wa, c.ra, c.pb, c.wb, c.rb), c.match)
        << c.pa << "/" << c.wa << " vs " << c.pb << "/" << c.wb;
  }
}

// Stored values outside 0 to 2 become level 1, as 3 and -1 show. The level then selects the margin
// and the delay; at the same level a precise answer waits less than an imprecise one, for example
// 16 ms against 100 ms at level 1.
TEST(HoverRules, StabilityMarginsAndDelays) {
  struct Case {
    int64_t stored;
    int level;
    double margin;
    int preciseDelay;
    int otherDelay;
  } cases[] = {
      {0, 0, 2, 0, 30}, {1, 1, 6, 16, 100}, {2, 2, 12, 50, 250},
      {3, 1, 6, 16, 100}, {-1, 1, 6, 16, 100},
  };
  for (const Case& c : cases) {
    const int level = stabilityLevel(c.stored);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(highlightMarginForStability(level), c.margin);
    EXPECT_EQ(recognitionDelayMilliseconds(true, level), c.preciseDelay);
    EXPECT_EQ(recognitionDelayMilliseconds(false, level), c.otherDelay);
  }
}

// The button covers x 100 to 180 and y 100 to 124, so x 187 is 7 points out, past the margin of 6.
// The margin includes its limit: y 88 is exactly 12 points above at level 2. Both leading flags
// must be true for the element to be kept.
TEST(HoverRules, PointerNearAHighlightedElementKeepsIt) {
  const ElementRect button{100, 100, 80, 24};
  // Stability 1: 5 pt outside stays, 7 pt outside asks again.
  EXPECT_TRUE(pointerStaysNearElement(true, true, button, 185, 110, 1));
  EXPECT_FALSE(pointerStaysNearElement(true, true, button, 187, 110, 1));
  EXPECT_TRUE(pointerStaysNearElement(true, true, button, 140, 88, 2));   // 12 pt above
  EXPECT_FALSE(pointerStaysNearElement(true, true, button, 140, 97, 0));  // 3 pt > 2 pt
  EXPECT_FALSE(pointerStaysNearElement(true, true, button, 140, 110, 1)); // inside: re-request
  EXPECT_FALSE(pointerStaysNearElement(false, true, button, 185, 110, 1));
  EXPECT_FALSE(pointerStaysNearElement(true, false, button, 185, 110, 1));
}

WindowListItem window(ElementRect bounds, int32_t pid, uint32_t number = 1) {
  WindowListItem item;
  item.bounds = bounds;
  item.ownerProcessIdentifier = pid;
  item.windowNumber = number;
  return item;
}

// The list runs front to back, and the first window that qualifies at (150, 150) wins. Where
// faint, number 2, stands last, an expected 2 means that what lies in front was skipped.
TEST(HoverRules, WindowLookupSkipsWhatCannotBeTaken) {
  const ElementRect display{0, 0, 1000, 800};
  const int32_t self = 99;
  WindowListItem transparent = window({0, 0, 500, 500}, 10, 1);
  // 0.01 counts as invisible and 0.02 as visible, so the two windows bracket the opacity limit.
  transparent.alpha = 0.01;
  WindowListItem faint = window({0, 0, 500, 500}, 11, 2);
  faint.alpha = 0.02;
  WindowListItem negative = window({0, 0, 500, 500}, 12, 3);
  negative.layer = -1;
  WindowListItem noBounds = window({}, 13, 4);
  // An empty rectangle would still be a present value; only reset() gives the window no bounds at
  // all.
  noBounds.bounds.reset();
  WindowListItem nanAlpha = window({0, 0, 500, 500}, 14, 5);
  nanAlpha.alpha = kNan;

  struct Case {
    std::vector<WindowListItem> windows;
    uint32_t expected;  // window number, 0 none
  } cases[] = {
      {{transparent, faint}, 2},
      {{negative, noBounds, nanAlpha, faint}, 2},
      {{window({0, 0, 500, 500}, self, 6), faint}, 2},       // our own capture window
      {{window({0, 0, 500, 500}, 0, 7), faint}, 7},          // a client that names no process
      {{window({0, 0, 1.5, 500}, 15, 8), faint}, 2},         // too narrow
      {{window({300, 300, 100, 100}, 16, 9), faint}, 2},     // does not contain L
      {{window({2000, 0, 500, 500}, 17, 10)}, 0},            // another display
      {{window({50, 50, 100, 100}, 18, 11), faint}, 11},     // edges count
      {{}, 0},
  };
  for (const Case& c : cases) {
    const WindowTarget target = windowTargetAtDisplayPoint(c.windows, 150, 150, display, self, true);
    EXPECT_EQ(target.windowNumber, c.expected);
    EXPECT_EQ(target.isEmpty(), c.expected == 0);
  }
  const WindowTarget faintTarget = windowTargetAtDisplayPoint({faint}, 150, 150, display, self, true);
  EXPECT_EQ(faintTarget.ownerProcessIdentifier, 11);
  EXPECT_EQ(faintTarget.bounds, (ElementRect{0, 0, 500, 500}));
}

// The pointer lies in both the front window and app, so 9 means the front one was passed over.
// That takes a system window covering at least 80 % of the display and a pointer in the usable
// area: 1000 x 640 of 1000 x 800 is passed over, 1000 x 639 is taken.
TEST(HoverRules, LargeSystemWindowsArePassedOverInsideTheUsableArea) {
  const ElementRect display{0, 0, 1000, 800};
  WindowListItem dock = window({0, 0, 1000, 800}, 20, 1);
  dock.ownerName = "Dock";
  dock.layer = 20;
  WindowListItem panel = window({0, 0, 1000, 640}, 21, 2);  // exactly 80 %
  panel.systemInterface = true;
  panel.layer = 5;
  WindowListItem smallPanel = window({0, 0, 1000, 639}, 22, 3);
  smallPanel.systemInterface = true;
  smallPanel.layer = 5;
  // Copied after dock has its name and layer, so the two differ only in layer and number: at layer
  // 0 the name "Dock" does not get a window passed over.
  WindowListItem dockAtZero = dock;
  dockAtZero.layer = 0;
  dockAtZero.windowNumber = 4;
  const WindowListItem app = window({100, 100, 400, 300}, 30, 9);

  struct Case {
    WindowListItem front;
    bool inVisibleFrame;
    uint32_t expected;
  } cases[] = {
      {dock, true, 9},  {dock, false, 1}, {panel, true, 9}, {panel, false, 2},
      {smallPanel, true, 3}, {dockAtZero, true, 4},
  };
  for (const Case& c : cases) {
    const WindowTarget target =
        windowTargetAtDisplayPoint({c.front, app}, 150, 150, display, 99, c.inVisibleFrame);
    EXPECT_EQ(target.windowNumber, c.expected) << c.front.windowNumber << " " << c.inVisibleFrame;
  }
}

// Bounds are rounded to whole numbers, 10.4 to 10 and 20.6 to 21, while alpha keeps three
// decimals. The newline belongs to the returned line.
TEST(HoverRules, SelfTestLineUsesPointsAndCLocaleNumbers) {
  WindowListItem item = window({10.4, 20.6, 300, 200}, 1234, 5);
  item.ownerName = "gedit";
  item.layer = 3;
  item.alpha = 0.5;
  EXPECT_EQ(windowCandidateSelfTestLine(item),
            "[VexmoraSelfTest] ui-window-candidate owner=gedit pid=1234 layer=3 alpha=0.500 "
            "bounds=10,21,300,200\n");
}

// The window is 42/7 throughout. An element of 1.5 x 1.5 is too small to show: with the pointer at
// (120, 110) inside the highlight it is ignored, at (300, 300) outside it the window rectangle is
// scheduled as a non-component. A repeat of the highlight or of the pending answer is ignored, but
// a pending answer for window 8 does not block one for window 7.
TEST(HoverRules, RecognisedAnswers) {
  const ElementRect windowRect{0, 0, 800, 600};
  const ElementRect button{100, 100, 80, 24};
  const PendingRecognition none;
  struct Case {
    const char* name;
    bool precise;
    int stability;
    ElementRect element;
    ElementRect highlight;
    double px, py;
    PendingRecognition pending;
    RecognitionAnswerStep step;
    ElementRect rect;
    bool isComponent;
    int delay;
  } cases[] = {
      {"precise button, stability 1", true, 1, button, windowRect, 120, 110, none,
       RecognitionAnswerStep::ScheduleRect, button, true, 16},
      {"container, stability 2", false, 2, {0, 0, 400, 600}, windowRect, 120, 110, none,
       RecognitionAnswerStep::ScheduleRect, {0, 0, 400, 600}, true, 250},
      {"precise, stability 0", true, 0, button, windowRect, 120, 110, none,
       RecognitionAnswerStep::ScheduleRect, button, true, 0},
      {"tiny element, highlight holds the pointer", true, 1, {100, 100, 1.5, 1.5}, button, 120,
       110, none, RecognitionAnswerStep::Ignore, {}, false, 0},
      {"tiny element falls back to the window", true, 1, {100, 100, 1.5, 1.5}, button, 300, 300,
       none, RecognitionAnswerStep::ScheduleRect, windowRect, false, 16},
      {"empty answer falls back to the window", false, 1, {}, {}, 300, 300, none,
       RecognitionAnswerStep::ScheduleRect, windowRect, false, 100},
      {"already highlighted", true, 1, {100.3, 100, 80, 24}, button, 120, 110, none,
       RecognitionAnswerStep::Ignore, {}, true, 0},
      {"already pending", true, 1, button, windowRect, 120, 110, {button, 42, 7, true},
       RecognitionAnswerStep::Ignore, {}, true, 0},
      {"pending for another window", true, 1, button, windowRect, 120, 110, {button, 42, 8, true},
       RecognitionAnswerStep::ScheduleRect, button, true, 16},
  };
  for (const Case& c : cases) {
    const RecognitionAnswer answer = decideRecognitionAnswer(
        c.precise, c.stability, c.element, windowRect, c.highlight, c.px, c.py, c.pending, 42, 7);
    EXPECT_EQ(answer.step, c.step) << c.name;
    // Ignored answers are checked by their step alone; the rectangle, flag and delay in those rows
    // are not compared.
    if (c.step == RecognitionAnswerStep::ScheduleRect) {
      EXPECT_EQ(answer.rect, c.rect) << c.name;
      EXPECT_EQ(answer.isComponent, c.isComponent) << c.name;
      EXPECT_EQ(answer.delayMilliseconds, c.delay) << c.name;
    }
  }
}

}  // namespace
}  // namespace hover_rules_test
}  // namespace vex::capture
