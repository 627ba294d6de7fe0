/*
 * Pins down the pure rules behind recognition, with plain values and no accessibility service. An
 * element's role, URL, actions and frame give a ranked candidate; from a list of candidates, the
 * best one at a point is picked. Further tests cover how well a window matches a target rectangle,
 * how lists are merged without duplicates, and how a short-lived cache reuses them. Times are
 * passed in as arguments, so cache ages are exact. Many tests are tables of cases, and the one for
 * cache lookups depends on the order of its rows.
 */
#include "capture/recognition/element_recognizer_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vex::capture {
namespace element_rules_test {
namespace {

const ElementRect kDisplay{0, 0, 1000, 800};

// Higher ranks are more specific: 4 for controls, 3 for images and text, 2 for content containers,
// 1 for structure, 0 for no role. An unknown role gets 2, not 0, and the subrole can outweigh the
// role: AXGroup alone is 1, with AXSwitch it is 4.
TEST(ElementRules, RanksFollowTheRoleTable) {
  struct Case {
    const char* role;
    const char* subrole;
    int64_t rank;
  } cases[] = {
      {"AXButton", "", 4},      {"AXCheckBox", "", 4},   {"AXRow", "", 4},
      {"AXCell", "", 4},        {"AXTextField", "", 4},  {"AXTabButton", "", 4},
      {"AXDisclosureTriangle", "", 4}, {"AXDockItem", "", 4}, {"AXGroup", "AXSwitch", 4},
      {"AXImage", "", 3},       {"AXStaticText", "", 3}, {"AXWebArea", "", 2},
      {"AXList", "", 2},        {"AXTable", "", 2},      {"AXSomethingNew", "", 2},
      {"AXToolbar", "", 1},     {"AXGroup", "", 1},      {"AXWindow", "", 1},
      {"AXScrollArea", "", 1},  {"AXDrawer", "", 1},     {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(semanticRankForRole(c.role, c.subrole), c.rank) << c.role << "/" << c.subrole;
  }
}

// An element counts as a control whatever its role if it has a file URL, an absolute path or the
// flag in the fourth field; a web URL changes nothing. Press, menu and confirm actions raise the
// rank too, but only when the precise argument is true. With it false, the text with AXPress stays
// at 3.
TEST(ElementRules, FileUrlsAndPressActionsRaiseToControls) {
  const ElementRect frame{10, 10, 50, 20};
  struct Case {
    ElementDescription element;
    bool precise;
    int64_t rank;
  } cases[] = {
      {{"AXGroup", "", "file:///home/a.txt", false, {}}, false, 4},
      {{"AXGroup", "", "/home/a.txt", false, {}}, false, 4},
      {{"AXGroup", "", "", true, {}}, false, 4},
      {{"AXGroup", "", "https://example.org/", false, {}}, false, 1},
      {{"AXStaticText", "", "", false, {"AXPress"}}, true, 4},
      {{"AXStaticText", "", "", false, {"AXShowMenu"}}, true, 4},
      {{"AXStaticText", "", "", false, {"AXPress"}}, false, 3},  // not under the pointer
      {{"AXStaticText", "", "", false, {"AXScrollToVisible"}}, true, 3},
      {{"", "", "", false, {"AXConfirm"}}, true, 4},
  };
  for (const Case& c : cases) {
    VexmoraUIElementCandidate candidate;
    ASSERT_TRUE(semanticRankForElement(c.element, frame, 5, c.precise, kDisplay, &candidate));
    EXPECT_EQ(candidate.semanticRank, c.rank) << c.element.role << " " << c.element.url;
    EXPECT_EQ(candidate.depth, 5);
    EXPECT_EQ(candidate.rect, frame);
  }
}

// Width and height must lie between 2 and 100000, both ends included. The frame must also touch
// the display grown by 2 on each side, here x from -2 to 1002: a frame at -21 with width 20 ends
// at -1 and passes, one at -23 ends at -3 and fails. The output pointer may be null when only the
// verdict matters.
TEST(ElementRules, UnusableFramesGiveNoCandidate) {
  const ElementDescription button{"AXButton", "", "", false, {}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ElementRect frame;
    bool usable;
  } cases[] = {
      {{10, 10, 2, 2}, true},
      {{10, 10, 1.9, 20}, false},
      {{10, 10, 20, 1.9}, false},
      {{10, 10, 100000, 20}, true},
      {{10, 10, 100000.5, 20}, false},
      {{nan, 10, 20, 20}, false},
      {{-21, 10, 20, 20}, true},    // within 2 pt of the display's left edge
      {{-23, 10, 20, 20}, false},   // outside the grown display
      {{1001, 10, 20, 20}, true},
      {{1003, 10, 20, 20}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(semanticRankForElement(button, c.frame, 1, false, kDisplay, nullptr), c.usable)
        << c.frame.x << "," << c.frame.width << "x" << c.frame.height;
  }
}

// The limit itself is already too large: 1000 x 720 is exactly 90 % and is dropped, while 1000 x
// 719 stays as a rank 0 candidate.
TEST(ElementRules, RolelessElementCoveringMostOfTheDisplayIsDropped) {
  const ElementDescription roleless{};
  // 90 % of 1000 x 800 is 720000.
  EXPECT_FALSE(semanticRankForElement(roleless, {0, 0, 1000, 720}, 1, false, kDisplay, nullptr));
  VexmoraUIElementCandidate candidate;
  ASSERT_TRUE(semanticRankForElement(roleless, {0, 0, 1000, 719}, 1, false, kDisplay, &candidate));
  EXPECT_EQ(candidate.semanticRank, 0);
  // A role keeps a display-sized element.
  EXPECT_TRUE(semanticRankForElement({"AXWindow", "", "", false, {}}, {0, 0, 1000, 800}, 1, false,
                                     kDisplay, nullptr));
}

// At (150, 120) candidates 1, 2, 3 and 5 share rank 4. Number 2 loses on area (20000 against about
// 4000). Areas 4000 and 4000.08 differ by less than 0.5 and count as equal, so depth 7 beats depth
// 3, and of the equals 3 and 5 the earlier one stays.
TEST(ElementRules, BestCandidatePrefersRankThenSmallAreaThenDepth) {
  const std::vector<VexmoraUIElementCandidate> candidates = {
      {{0, 0, 500, 500}, 2, 9},      // 0 container
      {{100, 100, 100, 40}, 4, 3},   // 1 button
      {{90, 90, 200, 100}, 4, 8},    // 2 larger control, deeper
      {{100, 100, 100.002, 40}, 4, 7},  // 3 same area within 0.5, deeper
      {{300, 300, 20, 20}, 3, 1},    // 4 image elsewhere
      {{100, 100, 100, 40}, 4, 7},   // 5 full tie with 3 (earlier stays)
  };
  struct Case {
    double x, y;
    int expected;  // index, -1 none
  } cases[] = {
      {150, 120, 3}, {95, 95, 2}, {310, 310, 4}, {400, 400, 0}, {600, 600, -1},
      {200, 140, 3},  // on the edge still counts
  };
  for (const Case& c : cases) {
    const VexmoraUIElementCandidate* best = bestCandidateAtPoint(candidates, c.x, c.y);
    if (c.expected < 0) {
      EXPECT_EQ(best, nullptr);
    } else {
      // Compares addresses: the result points into the caller's vector, so it is valid only while
      // that vector is alive and unchanged.
      EXPECT_EQ(best, &candidates[static_cast<size_t>(c.expected)]) << c.x << "," << c.y;
    }
  }
}

// The score is 1 + 1000 * IoU + 1 / (1 + distance), where the distance sums the absolute
// differences of x, y, width and height. Overlap therefore dominates and the distance mainly
// separates windows that overlap equally or not at all. An empty target leaves the bare 1; -1
// means the window is out of the question.
TEST(ElementRules, WindowMatchScores) {
  const ElementRect target{100, 100, 400, 300};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(windowMatchScore({100, 100, 400, 300}, target, 600, 600), -1);  // misses the point
  EXPECT_EQ(windowMatchScore({nan, 100, 400, 300}, target, 150, 150), -1);
  EXPECT_EQ(windowMatchScore({100, 100, 0, 300}, target, 100, 150), -1);
  EXPECT_EQ(windowMatchScore({100, 100, 400, 300}, {}, 150, 150), 1);
  EXPECT_DOUBLE_EQ(windowMatchScore({100, 100, 400, 300}, target, 500, 400), 1 + 1000 + 1);
  // Half the target: IoU 0.5, distance 200.
  EXPECT_DOUBLE_EQ(windowMatchScore({100, 100, 200, 300}, target, 150, 150),
                   1 + 500 + 1.0 / 201.0);
  // Disjoint from the target: only the distance term.
  EXPECT_DOUBLE_EQ(windowMatchScore({600, 100, 10, 10}, target, 605, 105),
                   1 + 1.0 / (1 + 500 + 0 + 390 + 290));
}

// Two candidates are duplicates when their ranks are equal and each rectangle value differs by at
// most 0.5; depth is ignored. The first entry differs by 0.4, 0.4, 0.5 and 0, so it is dropped in
// spite of its other depth.
TEST(ElementRules, DuplicatesAndUniqueAppend) {
  std::vector<VexmoraUIElementCandidate> list = {{{10, 10, 50, 20}, 4, 1}};
  appendUniqueCandidates(list, {
                                   {{10.4, 9.6, 50.5, 20}, 4, 5},  // duplicate
                                   {{10.6, 10, 50, 20}, 4, 5},     // 0.6 away: new
                                   {{10, 10, 50, 20}, 3, 1},       // other rank: new
                               });
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].rect.x, 10.6);
  EXPECT_EQ(list[2].semanticRank, 3);

  std::vector<VexmoraUIElementCandidate> many;
  std::vector<VexmoraUIElementCandidate> fresh;
  // Steps of 3 keep the rectangles distinct, so it is the cap of 256 and not the duplicate check
  // that cuts the 300 entries.
  for (int i = 0; i < 300; ++i) fresh.push_back({{double(i) * 3, 0, 2, 2}, 4, 1});
  appendUniqueCandidates(many, fresh);
  EXPECT_EQ(many.size(), 256u);
}

TEST(ElementRules, CandidateCacheHitsOnlyForStrongCandidatesOfTheSameFreshWindow) {
  const ElementRect window{0, 0, 800, 600};
  ElementCandidateCache cache;
  cache.store({{{10, 10, 100, 30}, 4, 3}, {{0, 0, 800, 600}, 2, 1}, {{200, 200, 50, 50}, 3, 2}},
              42, window, 100.0);
  struct Case {
    double x, y;
    int32_t pid;
    ElementRect window;
    double now;
    bool hit;
  } cases[] = {
      {20, 20, 42, window, 100.5, true},    // control
      {210, 210, 42, window, 100.8, true},  // image, just within 0.8 s
      {400, 400, 42, window, 100.5, false}, // only the container: new walk, cache kept
      {20, 20, 42, window, 100.5, true},    // the cache stayed
      {20, 20, 42, {0, 0, 800, 600.1}, 100.5, false},  // another window: emptied
      {20, 20, 42, window, 100.5, false},   // ...so the next lookup misses too
  };
  // The rows share one cache and run in order: the lookup for another window empties it, which is
  // why the same query hits before that row and misses after it.
  for (const Case& c : cases) {
    VexmoraUIElementCandidate found;
    EXPECT_EQ(cache.lookup(c.x, c.y, c.pid, c.window, c.now, &found), c.hit)
        << c.x << "," << c.y << " at " << c.now;
  }

  cache.store({{{10, 10, 100, 30}, 4, 3}}, 42, window, 200.0);
  EXPECT_FALSE(cache.lookup(20, 20, 42, window, 200.81, nullptr));  // too old
  EXPECT_TRUE(cache.candidates().empty());
  cache.store({{{10, 10, 100, 30}, 4, 3}}, 42, window, 300.0);
  // Window and age (0.1 s) would both fit here, so the process alone causes the miss.
  EXPECT_FALSE(cache.lookup(20, 20, 43, window, 300.1, nullptr));  // another process
}

TEST(ElementRules, CandidateCacheMergesFreshEntriesAndStartsOverWhenFull) {
  const ElementRect window{0, 0, 800, 600};
  ElementCandidateCache cache;
  cache.store({}, 42, window, 1.0);
  EXPECT_EQ(cache.processIdentifier(), 0);  // an empty list changes nothing

  cache.store({{{10, 10, 100, 30}, 4, 3}}, 42, window, 1.0);
  // 0.5 s after the first store, for the same process and window, so the lists are merged. The
  // next store comes 1.0 s after this one, past the 0.8 s limit, and replaces them.
  cache.store({{{10, 10, 100, 30}, 4, 9}, {{300, 10, 100, 30}, 4, 3}}, 42, window, 1.5);
  EXPECT_EQ(cache.candidates().size(), 2u);  // merged without the duplicate
  cache.store({{{500, 10, 100, 30}, 4, 3}}, 42, window, 2.5);  // old cache: starts over
  EXPECT_EQ(cache.candidates().size(), 1u);

  std::vector<VexmoraUIElementCandidate> full;
  for (int i = 0; i < 256; ++i) full.push_back({{double(i) * 3, 0, 2, 2}, 4, 1});
  cache.store(full, 7, window, 10.0);
  ASSERT_EQ(cache.candidates().size(), 256u);
  // Process, window and age all allow a merge, but the list is at its cap of 256 and an append
  // would lose the new entry. Starting over keeps the newest result.
  cache.store({{{0, 100, 5, 5}, 4, 1}}, 7, window, 10.1);  // more than 255 held: starts over
  EXPECT_EQ(cache.candidates().size(), 1u);
}

}  // namespace
}  // namespace element_rules_test
}  // namespace vex::capture
