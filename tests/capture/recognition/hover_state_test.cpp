/*
 * Exercises the hover's state over time and the window lookup that feeds it. A pointer move sets
 * the window highlight and may ask for an element; the answer is stored as pending with a
 * generation and a delay, and a later apply step shows it if it still fits the pointer and the
 * window. The tests call these steps by hand in that order, so no real timer runs. The lookup gets
 * its window list, owner names and clock from callbacks, which lets the tests count fetches and
 * move time forward.
 */
#include "capture/recognition/hover_recognition.h"

#include "platform/screen/window_list.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vex::capture {
namespace hover_state_test {
namespace {

// View and display coincide here except that the view's y runs upwards:
// view y = 800 - display y. The helpers below keep the tests in view terms.
const ElementRect kView{0, 0, 1000, 800};
// The same window in both coordinate systems. Its display bottom edge is 100 + 400 = 500, which
// gives the view y 800 - 500 = 300; x and the size do not change.
const ElementRect kWindowDisplay{100, 100, 600, 400};
const ElementRect kWindowView{100, 300, 600, 400};
// Lies inside the window in view terms: x 110 to 190 and y 660 to 690. The pointer positions in
// the tests are chosen against these edges.
const ElementRect kButtonView{110, 660, 80, 30};

// The defaults 42 and 7 must stay equal to the process and window in requestAt, or the answers in
// these tests would count as belonging to another window.
WindowTarget target(int32_t pid = 42, uint32_t window = 7) {
  return {kWindowDisplay, pid, window, 0};
}

// Builds what an element request carries along: the window it was made for, in display and view
// coordinates, the pointer position at that time and the stability level.
RecognitionRequestTarget requestAt(double px, double py, int stability = 1) {
  return {42, 7, kWindowDisplay, kWindowView, px, py, stability};
}

// A fresh state grants the first turn, and the next one comes about 0.03 s later. A refused call
// does not restart the wait: 10.031 is granted although 10.0299 was just refused. A granted one
// does, so 10.05, only 0.019 s after 10.031, is refused.
TEST(HoverState, ThrottlesWindowLookups) {
  HoverHighlightState state;
  struct Step {
    double now;
    bool turn;
  } steps[] = {{10.0, true}, {10.02, false}, {10.0299, false}, {10.031, true}, {10.05, false}};
  for (const Step& s : steps) EXPECT_EQ(takeWindowLookupTurn(state, s.now), s.turn) << s.now;
}

TEST(HoverState, NewWindowHighlightsAtOnceThenTheElementAfterItsDelay) {
  HoverHighlightState state;
  HoverMoveResult move = hoverPointerMoved(state, target(), kWindowView, kView, 150, 670, 1, false);
  EXPECT_TRUE(move.refresh);
  EXPECT_TRUE(move.requestElement);
  EXPECT_EQ(state.highlightedRect, kWindowView);
  EXPECT_FALSE(state.highlightedRectIsComponent);

  // Same window again: no new highlight, but a new element request.
  move = hoverPointerMoved(state, target(), kWindowView, kView, 152, 671, 1, false);
  EXPECT_FALSE(move.refresh);
  EXPECT_TRUE(move.requestElement);

  const auto scheduled = handleRecognizedElementRect(state, true, kButtonView, requestAt(150, 670), false);
  ASSERT_TRUE(scheduled.has_value());
  EXPECT_EQ(scheduled->delayMilliseconds, 16);
  EXPECT_EQ(state.highlightedRect, kWindowView);  // nothing shows before the delay
  // The same answer again while it waits schedules nothing new.
  EXPECT_FALSE(handleRecognizedElementRect(state, true, kButtonView, requestAt(150, 670), false));

  // The generation ties this delayed step to the answer that was scheduled. The pointer is passed
  // separately from the request because it may have moved during the delay.
  EXPECT_TRUE(applyPendingRecognitionRect(state, scheduled->generation, requestAt(150, 670), 150,
                                          670, false));
  EXPECT_EQ(state.highlightedRect, kButtonView);
  EXPECT_TRUE(state.highlightedRectIsComponent);
  EXPECT_TRUE(state.pending.rect.isEmpty());
}

// The first three calls bring the button up as a component highlight, since the margin applies to
// a shown element and not to the window highlight. At stability 1 the margin is 6 points, and y
// 670 stays within the button's height, so only the horizontal distance counts.
TEST(HoverState, HighlightedElementSurvivesSmallExcursions) {
  HoverHighlightState state;
  hoverPointerMoved(state, target(), kWindowView, kView, 150, 670, 1, false);
  const auto scheduled = handleRecognizedElementRect(state, true, kButtonView, requestAt(150, 670), false);
  ASSERT_TRUE(applyPendingRecognitionRect(state, scheduled->generation, requestAt(150, 670), 150, 670, false));

  // Button spans x 110..190: 5 pt to its right stays without a request.
  HoverMoveResult move = hoverPointerMoved(state, target(), kWindowView, kView, 195, 670, 1, false);
  EXPECT_FALSE(move.requestElement);
  EXPECT_EQ(state.highlightedRect, kButtonView);
  // 7 pt out asks the recogniser again; the button stays until it answers.
  move = hoverPointerMoved(state, target(), kWindowView, kView, 197, 670, 1, false);
  EXPECT_TRUE(move.requestElement);
  EXPECT_FALSE(move.refresh);
  EXPECT_EQ(state.highlightedRect, kButtonView);
}

// An imprecise answer at stability 2 waits 250 ms, long enough for the pointer to leave. The list
// spans x 100 to 400, so x 650 is outside it though still inside the window.
TEST(HoverState, SlowContainerAnswerShowsOnlyWhileThePointerStaysInside) {
  HoverHighlightState state;
  hoverPointerMoved(state, target(), kWindowView, kView, 300, 500, 2, false);
  const ElementRect list{100, 300, 300, 300};
  auto scheduled = handleRecognizedElementRect(state, false, list, requestAt(300, 500, 2), false);
  ASSERT_TRUE(scheduled.has_value());
  EXPECT_EQ(scheduled->delayMilliseconds, 250);
  // After 250 ms the pointer is elsewhere: nothing changes, the pending rect goes.
  EXPECT_FALSE(applyPendingRecognitionRect(state, scheduled->generation, requestAt(300, 500, 2), 650, 500, false));
  EXPECT_EQ(state.highlightedRect, kWindowView);
  EXPECT_TRUE(state.pending.rect.isEmpty());

  // A newer move withdraws what waits: the older delayed step does nothing.
  scheduled = handleRecognizedElementRect(state, false, list, requestAt(300, 500, 2), false);
  ASSERT_TRUE(scheduled.has_value());
  // Another process and window take over the highlight here. The apply step below passes (300,
  // 500), which is inside the list, so its refusal comes from this move and not from the pointer
  // position.
  hoverPointerMoved(state, target(43, 9), {500, 300, 200, 200}, kView, 600, 400, 2, false);
  EXPECT_FALSE(applyPendingRecognitionRect(state, scheduled->generation, requestAt(300, 500, 2), 300, 500, false));
}

// A selection is checked at both steps: it stops an answer from being scheduled, and it stops one
// already scheduled from being shown when the selection begins during the delay.
TEST(HoverState, AnswersForAnotherWindowOrDuringASelectionAreIgnored) {
  HoverHighlightState state;
  hoverPointerMoved(state, target(), kWindowView, kView, 150, 670, 1, false);
  EXPECT_FALSE(handleRecognizedElementRect(state, true, kButtonView, requestAt(150, 670), true));
  RecognitionRequestTarget other = requestAt(150, 670);
  // Only the process differs; window number and rectangles still agree, and that one difference is
  // enough to reject the answer.
  other.processIdentifier = 43;
  EXPECT_FALSE(handleRecognizedElementRect(state, true, kButtonView, other, false));

  const auto scheduled = handleRecognizedElementRect(state, true, kButtonView, requestAt(150, 670), false);
  ASSERT_TRUE(scheduled.has_value());
  EXPECT_FALSE(applyPendingRecognitionRect(state, scheduled->generation, requestAt(150, 670), 150, 670, true));
  EXPECT_EQ(state.highlightedRect, kWindowView);
}

TEST(HoverState, TinyOrEmptyAnswersFallBackToTheWindow) {
  HoverHighlightState state;
  hoverPointerMoved(state, target(), kWindowView, kView, 150, 670, 1, false);
  // Set directly to skip the schedule and apply steps. The two fields belong together: the
  // rectangle is an element only while the flag is true.
  state.highlightedRect = kButtonView;  // as if an element showed
  state.highlightedRectIsComponent = true;
  // The pointer is still inside the shown element: a tiny answer keeps it.
  EXPECT_FALSE(handleRecognizedElementRect(state, true, {150, 670, 1, 1}, requestAt(150, 670), false));
  // Outside it the window comes back, after the imprecise delay of stability 1.
  const auto scheduled = handleRecognizedElementRect(state, false, {}, requestAt(400, 400), false);
  ASSERT_TRUE(scheduled.has_value());
  EXPECT_EQ(scheduled->delayMilliseconds, 100);
  EXPECT_TRUE(applyPendingRecognitionRect(state, scheduled->generation, requestAt(400, 400), 400, 400, false));
  EXPECT_EQ(state.highlightedRect, kWindowView);
  EXPECT_FALSE(state.highlightedRectIsComponent);
}

// An empty target means no window under the pointer. The whole view is then highlighted, or
// nothing when the last argument is true, and a running element request is cancelled because its
// window is gone.
TEST(HoverState, NoWindowHighlightsTheWholeViewOrNothingWhilePickingAWhiteboard) {
  HoverHighlightState state;
  hoverPointerMoved(state, target(), kWindowView, kView, 150, 670, 1, false);
  HoverMoveResult move = hoverPointerMoved(state, {}, {}, kView, 900, 50, 1, false);
  EXPECT_TRUE(move.cancelElementRequest);
  EXPECT_TRUE(move.refresh);
  EXPECT_EQ(state.highlightedRect, kView);
  // Process 0 marks that there is no target; recognitionTargetMatches does not match it even with
  // itself.
  EXPECT_EQ(state.recognitionTargetProcessIdentifier, 0);
  move = hoverPointerMoved(state, {}, {}, kView, 901, 50, 1, false);
  EXPECT_FALSE(move.refresh);  // already the whole view

  // The pointer has not moved since the last call; the changed flag alone empties the highlight
  // and asks for a refresh.
  move = hoverPointerMoved(state, {}, {}, kView, 901, 50, 1, true);
  EXPECT_TRUE(move.refresh);
  EXPECT_TRUE(state.highlightedRect.isEmpty());
}

// A fetched list is kept for 0.15 s: 100.14 still uses the one from 100.0, 100.16 fetches again.
// The failure at 100.16 is kept in the same way, so 100.2 gives no window although fetching would
// work by then, and 100.32 makes the third fetch.
TEST(HoverWindowLookup, ReusesTheListForAFractionOfASecond) {
  double now = 100;
  int fetches = 0;
  bool failing = false;
  WindowListItem app;
  app.bounds = ElementRect{100, 100, 600, 400};
  app.ownerProcessIdentifier = 42;
  app.windowNumber = 7;
  // The callbacks capture by reference, so each step can change the clock and the failure flag
  // under the same lookup. The captured variables must outlive it.
  HoverWindowLookup lookup({[&]() -> std::optional<std::vector<WindowListItem>> {
                              ++fetches;
                              if (failing) return std::nullopt;
                              return std::vector<WindowListItem>{app};
                            },
                            [](int32_t pid) { return "owner" + std::to_string(pid); },
                            [&] { return now; }});
  const ElementRect display{0, 0, 1000, 800};
  struct Step {
    double now;
    bool failing;
    int fetches;
    uint32_t window;
  } steps[] = {
      {100.0, false, 1, 7}, {100.1, false, 1, 7}, {100.14, false, 1, 7},
      {100.16, true, 2, 0},  // a failed fetch: no window
      {100.2, false, 2, 0},  // ...kept for its 0.15 s too
      {100.32, false, 3, 7},
  };
  for (const Step& s : steps) {
    now = s.now;
    failing = s.failing;
    EXPECT_EQ(lookup.windowTargetAtDisplayPoint(150, 150, display, 99, true).windowNumber, s.window)
        << s.now;
    EXPECT_EQ(fetches, s.fetches) << s.now;
  }
}

// The name callback counts its calls, which shows that a process is asked for its name once and
// then served from the cache.
TEST(HoverWindowLookup, OwnerNamesAreCachedPerProcessAndTheCacheStaysBounded) {
  double now = 0;
  int nameLookups = 0;
  std::vector<WindowListItem> windows;
  // std::optional(windows) copies the vector, so windows added later reach the lookup only with
  // its next fetch.
  HoverWindowLookup lookup({[&] { return std::optional(windows); },
                            [&](int32_t pid) {
                              ++nameLookups;
                              return pid == 5 ? std::string("Dock") : std::string("app");
                            },
                            [&] { return now; }});
  const ElementRect display{0, 0, 1000, 800};
  WindowListItem dock;
  dock.bounds = display;
  dock.ownerProcessIdentifier = 5;
  dock.layer = 20;
  dock.windowNumber = 1;
  WindowListItem app;
  app.bounds = ElementRect{100, 100, 600, 400};
  app.ownerProcessIdentifier = 6;
  app.windowNumber = 2;
  windows = {dock, app};
  // The owner named "Dock" makes the full-screen window system interface.
  EXPECT_EQ(lookup.windowTargetAtDisplayPoint(150, 150, display, 99, true).windowNumber, 2u);
  // With the pointer outside the usable area the same window is taken. No name is asked for again,
  // so the count stays at two for processes 5 and 6.
  EXPECT_EQ(lookup.windowTargetAtDisplayPoint(150, 150, display, 99, false).windowNumber, 1u);
  EXPECT_EQ(nameLookups, 2);

  // Distinct processes 1000 to 1599 bring the total to 602 owners, more than the cache may hold.
  for (int i = 0; i < 600; ++i) {
    WindowListItem w;
    w.bounds = ElementRect{0, 0, 10, 10};
    w.ownerProcessIdentifier = 1000 + i;
    windows.push_back(w);
  }
  // One second is past the 0.15 s the old list is kept, so the next call fetches the longer one.
  now = 1;
  // The dock window does cover this point but is passed over as system interface, app ends at
  // (700, 500) and the small windows sit at the origin, so the search runs to the end of the list.
  lookup.windowTargetAtDisplayPoint(995, 795, display, 99, true);  // over no window: all looked at
  EXPECT_LE(lookup.ownerCacheSize(), 513u);
}

TEST(HoverWindowLookup, SelfTestTracesEveryCandidateWindow) {
  WindowListItem app;
  app.bounds = ElementRect{100, 100, 600, 400};
  app.ownerProcessIdentifier = 42;
  app.ownerName = "gedit";
  // The name callback is left empty; the window already carries the owner name that the trace
  // prints.
  HoverWindowLookup lookup({[&] { return std::optional(std::vector<WindowListItem>{app}); }, {},
                            [] { return 0.0; }});
  // Set after the lookup is built, so the switch has to be read when a window is looked up. It is
  // removed again below, or later tests in this process would write traces as well.
  setenv("VEXMORA_SELF_TEST", "1", 1);
  testing::internal::CaptureStderr();
  lookup.windowTargetAtDisplayPoint(150, 150, {0, 0, 1000, 800}, 99, true);
  const std::string trace = testing::internal::GetCapturedStderr();
  unsetenv("VEXMORA_SELF_TEST");
  EXPECT_EQ(trace,
            "[VexmoraSelfTest] ui-window-candidate owner=gedit pid=42 layer=0 alpha=1.000 "
            "bounds=100,100,600,400\n");
}

TEST(HoverWindowLookup, WindowListEntriesBecomePoints) {
  platform::WindowListEntry entry;
  entry.window = platform::WindowHandle(0x400001);
  entry.x = 200;
  entry.y = 100;
  entry.width = 800;
  entry.height = 600;
  entry.processIdentifier = 42;
  entry.className = "Gedit";
  entry.opacity = 0.5;
  entry.layer = platform::kDockWindowLayer;
  entry.systemInterface = true;
  // With a pixel ratio of 2, position and size are both halved: 200, 100, 800, 600 becomes 100,
  // 50, 400, 300. The window handle becomes the window number and the class name the owner name.
  const WindowListItem item = windowListItemFromEntry(entry, 2.0);
  ASSERT_TRUE(item.bounds.has_value());
  EXPECT_EQ(*item.bounds, (ElementRect{100, 50, 400, 300}));
  EXPECT_EQ(item.windowNumber, 0x400001u);
  EXPECT_EQ(item.ownerName, "Gedit");
  EXPECT_EQ(item.alpha, 0.5);
  EXPECT_TRUE(item.systemInterface);
  // A zero width gives no bounds instead of an empty rectangle, and the window search skips items
  // without bounds.
  entry.width = 0;
  EXPECT_FALSE(windowListItemFromEntry(entry, 1.0).bounds.has_value());
}

}  // namespace
}  // namespace hover_state_test
}  // namespace vex::capture
