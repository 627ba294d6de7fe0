#pragma once
// The rules the element recogniser ranks and picks interface elements by:
// roles to ranks, the best element under a point, how well an application
// window matches the window the pointer is over, duplicate candidates and the
// candidate cache's limits. Plain logic; rectangles are in global display
// coordinates (origin top-left of the main display, y down, points).

#include "capture/overlay/state/hover_highlight_state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vex::capture {

// A recognised element: where it is, how much it matters, and how deep it sat.
struct VexmoraUIElementCandidate {
  ElementRect rect;
  int64_t semanticRank = 0;  // 0..4
  int64_t depth = 0;         // larger wins a tie
};

// Budgets and limits of one recognition.
inline constexpr double kElementMessagingTimeoutSeconds = 0.08;
inline constexpr double kRecognitionTimeBudgetSeconds = 0.16;
inline constexpr int kRecognitionNodeBudget = 72;
inline constexpr int kMaximumAncestorSteps = 11;   // the element and 11 ancestors
inline constexpr int kAncestorTopDepth = 12;
inline constexpr int kMaximumChildDepth = 8;
inline constexpr int kMaximumApplicationWindows = 32;
inline constexpr double kMinimumElementSide = 2.0;
inline constexpr double kMaximumElementSide = 100000.0;
inline constexpr double kCandidateCacheSeconds = 0.8;
inline constexpr size_t kCandidateCacheCapacity = 256;
inline constexpr double kCandidateDuplicateTolerance = 0.5;
inline constexpr double kRolelessCoverageLimit = 0.9;

// The attributes the rank is decided by (read in one batch).
struct ElementDescription {
  std::string role;      // empty: the element has none
  std::string subrole;
  std::string url;       // empty when none
  bool urlIsFileUrl = false;  // the URL attribute held a file URL object
  std::vector<std::string> actionNames;  // only read for the element under the pointer
};

// Rank of a role alone: 4 controls, 3 content, 2 containers (and every role
// not listed), 1 structure, 0 no role.
int64_t semanticRankForRole(std::string_view role, std::string_view subrole);

// True when the URL names a local file ("file:" scheme or an absolute path).
bool urlNamesFile(std::string_view url);

// True for the actions that make the element under the pointer a control.
bool actionsMakeControl(const std::vector<std::string>& actionNames);

// Whether a frame read from an element is usable: finite, every side 2 to
// 100000 pt, and meeting the display grown by 2 pt.
bool elementFrameIsUsable(const ElementRect& frame, const ElementRect& displayBounds);

// The whole ranking of one element: no candidate (false) when the frame is
// unusable or a role-less element covers at least 90 % of the display.
bool semanticRankForElement(const ElementDescription& element, const ElementRect& frame,
                            int64_t depth, bool precise, const ElementRect& displayBounds,
                            VexmoraUIElementCandidate* candidate);

// Among candidates containing the point: higher rank, then smaller area (when
// the areas differ by more than 0.5 square points), then greater depth; the
// earlier stays on a full tie. Null when none contains the point.
const VexmoraUIElementCandidate* bestCandidateAtPoint(
    const std::vector<VexmoraUIElementCandidate>& candidates, double px, double py);

// How well an application window W matches the target window T for point P:
// -1 when W is unusable or misses P; 1 when T is unusable; else 1 + 1000 x IoU
// + 1 / (1 + sum of component differences).
double windowMatchScore(const ElementRect& window, const ElementRect& target, double px, double py);

// Same rank and every rectangle component within 0.5 pt.
bool candidatesAreDuplicates(const VexmoraUIElementCandidate& a, const VexmoraUIElementCandidate& b);

// Appends each new candidate not already present (as a duplicate), stopping
// once the list holds more than 255.
void appendUniqueCandidates(std::vector<VexmoraUIElementCandidate>& list,
                            const std::vector<VexmoraUIElementCandidate>& fresh);

// The process-and-window keyed candidate cache. Not locked itself: the
// recogniser holds its lock around every call.
class ElementCandidateCache {
 public:
  // The best cached candidate at the point when the cache is for the same
  // process and exactly the same window rectangle, at most 0.8 s old, and that
  // candidate has rank 3 or more. A stale or foreign cache is emptied.
  bool lookup(double px, double py, int32_t processIdentifier, const ElementRect& windowRect,
              double now, VexmoraUIElementCandidate* found);
  // Merges fresh candidates into the cache for this process and window; an
  // empty list changes nothing.
  void store(const std::vector<VexmoraUIElementCandidate>& fresh, int32_t processIdentifier,
             const ElementRect& windowRect, double now);

  const std::vector<VexmoraUIElementCandidate>& candidates() const { return candidates_; }
  int32_t processIdentifier() const { return processIdentifier_; }

 private:
  bool isFreshFor(int32_t processIdentifier, const ElementRect& windowRect, double now) const;
  void clear();

  std::vector<VexmoraUIElementCandidate> candidates_;
  int32_t processIdentifier_ = 0;
  ElementRect windowRect_;
  double cachedAt_ = 0;
};

}  // namespace vex::capture
