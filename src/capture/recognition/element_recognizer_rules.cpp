/*
 * Decides how much an interface element matters and which one is meant at a point. Role, subrole,
 * file URL and, for a precise reading, actions give a rank from 0 to 4; the choice at a point then
 * weighs rank, area and depth. The cache applies the same choice to candidates of earlier walks,
 * keyed by process and window rectangle. Apart from the cache the functions keep no state.
 */
#include "capture/recognition/element_recognizer_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vex::capture {

namespace {

constexpr std::array<std::string_view, 18> kControlRoles = {
    "AXButton",    "AXCheckBox",  "AXRadioButton", "AXPopUpButton", "AXComboBox",
    "AXMenuItem",  "AXMenuBarItem", "AXDockItem",  "AXRow",         "AXCell",
    "AXLink",      "AXSlider",    "AXIncrementor", "AXTextField",   "AXTextArea",
    "AXMenuButton", "AXDisclosureTriangle", "AXTabButton"};

constexpr std::array<std::string_view, 2> kContentRoles = {"AXImage", "AXStaticText"};

constexpr std::array<std::string_view, 9> kStructureRoles = {
    "AXToolbar", "AXMenuBar", "AXMenu", "AXScrollArea", "AXGroup",
    "AXSplitGroup", "AXWindow", "AXSheet", "AXDrawer"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

bool withinDuplicateTolerance(double a, double b) {
  return std::fabs(a - b) <= kCandidateDuplicateTolerance;
}

}  // namespace

int64_t semanticRankForRole(std::string_view role, std::string_view subrole) {
  // Tested before the role, so a switch ranks as a control even when its role is empty or listed
  // lower.
  if (subrole == "AXSwitch") return 4;
  if (role.empty()) return 0;
  if (listed(kControlRoles, role)) return 4;
  if (listed(kContentRoles, role)) return 3;
  if (listed(kStructureRoles, role)) return 1;
  // A role in none of the lists ranks above known structure, so it wins over an AXGroup around it.
  return 2;
}

bool urlNamesFile(std::string_view url) {
  return url.rfind("file:", 0) == 0 || url.rfind('/', 0) == 0;
}

bool actionsMakeControl(const std::vector<std::string>& actionNames) {
  for (const std::string& name : actionNames) {
    if (name == "AXPress" || name == "AXPick" || name == "AXConfirm" || name == "AXShowMenu") {
      return true;
    }
  }
  return false;
}

bool elementFrameIsUsable(const ElementRect& frame, const ElementRect& displayBounds) {
  if (!frame.isFinite()) return false;
  const auto sideOk = [](double side) {
    return side >= kMinimumElementSide && side <= kMaximumElementSide;
  };
  if (!sideOk(frame.width) || !sideOk(frame.height)) return false;
  // The margin keeps elements just off the edge: one ending at x = -1 still meets a display
  // starting at 0, which starts at -2 once grown.
  return frame.intersects(displayBounds.grownBy(2.0));
}

bool semanticRankForElement(const ElementDescription& element, const ElementRect& frame,
                            int64_t depth, bool precise, const ElementRect& displayBounds,
                            VexmoraUIElementCandidate* candidate) {
  if (!elementFrameIsUsable(frame, displayBounds)) return false;
  int64_t rank = semanticRankForRole(element.role, element.subrole);
  if (rank < 4 && (element.urlIsFileUrl || urlNamesFile(element.url))) rank = 4;
  if (rank < 4 && precise && actionsMakeControl(element.actionNames)) rank = 4;
  // The role decides here, not the rank, so a file URL does not save a role-less element. On a
  // 1440 x 900 display the limit is 0.9 * 1,296,000 = 1,166,400: 1440 x 850 is dropped, 1440 x 800
  // stays.
  if (element.role.empty() && frame.area() >= kRolelessCoverageLimit * displayBounds.area()) {
    return false;
  }
  if (candidate) *candidate = {frame, rank, depth};
  return true;
}

// The result points into the caller's vector and holds only while that vector is unchanged.
const VexmoraUIElementCandidate* bestCandidateAtPoint(
    const std::vector<VexmoraUIElementCandidate>& candidates, double px, double py) {
  const VexmoraUIElementCandidate* best = nullptr;
  for (const VexmoraUIElementCandidate& candidate : candidates) {
    if (!candidate.rect.contains(px, py)) continue;
    if (!best) {
      best = &candidate;
      continue;
    }
    // Rank outweighs size: an 80 x 24 button of rank 4 beats the smaller 60 x 16 text of rank 3
    // inside it.
    if (candidate.semanticRank != best->semanticRank) {
      if (candidate.semanticRank > best->semanticRank) best = &candidate;
      continue;
    }
    const double areaDifference = candidate.rect.area() - best->rect.area();
    // Areas of 1920 and 1919.8 count as equal, which leaves the choice to depth.
    if (std::fabs(areaDifference) > 0.5) {
      if (areaDifference < 0) best = &candidate;
      continue;
    }
    if (candidate.depth > best->depth) best = &candidate;
  }
  return best;
}

double windowMatchScore(const ElementRect& window, const ElementRect& target, double px, double py) {
  if (!window.isFinite() || window.isEmpty() || !window.contains(px, py)) return -1;
  if (!target.isFinite() || target.isEmpty()) return 1;
  const double overlap = window.intersected(target).area();
  const double unionArea = window.area() + target.area() - overlap;
  const double ratio = unionArea > 0 ? overlap / unionArea : 0.0;
  const double distance = std::fabs(window.x - target.x) + std::fabs(window.y - target.y) +
                          std::fabs(window.width - target.width) +
                          std::fabs(window.height - target.height);
  // Overlap dominates, and the last term, at most 1, separates near-equal overlaps. An exact match
  // scores 1 + 1000 + 1 = 1002; a 100 x 100 window shifted by 10 has ratio 9000 / 11000 and
  // distance 10, about 1 + 818.18 + 0.09 = 819.27.
  return 1 + 1000 * ratio + 1 / (1 + distance);
}

bool candidatesAreDuplicates(const VexmoraUIElementCandidate& a, const VexmoraUIElementCandidate& b) {
  // Depth is not compared, so the same element reached by two routes counts once.
  return a.semanticRank == b.semanticRank && withinDuplicateTolerance(a.rect.x, b.rect.x) &&
         withinDuplicateTolerance(a.rect.y, b.rect.y) &&
         withinDuplicateTolerance(a.rect.width, b.rect.width) &&
         withinDuplicateTolerance(a.rect.height, b.rect.height);
}

void appendUniqueCandidates(std::vector<VexmoraUIElementCandidate>& list,
                            const std::vector<VexmoraUIElementCandidate>& fresh) {
  for (const VexmoraUIElementCandidate& candidate : fresh) {
    if (list.size() > kCandidateCacheCapacity - 1) break;
    // The list grows during the loop, so repeats within the fresh candidates are caught as well as
    // those already held.
    const bool known = std::any_of(list.begin(), list.end(), [&](const auto& existing) {
      return candidatesAreDuplicates(existing, candidate);
    });
    if (!known) list.push_back(candidate);
  }
}

bool ElementCandidateCache::isFreshFor(int32_t processIdentifier, const ElementRect& windowRect,
                                       double now) const {
  // The window rectangle must match exactly, so moving or resizing the window ends the cache. With
  // a store at 10.0, a lookup at 10.5 is fresh, while 10.9 is too old and 9.9 lies before the
  // store.
  return processIdentifier_ == processIdentifier && windowRect_ == windowRect &&
         now - cachedAt_ <= kCandidateCacheSeconds && now >= cachedAt_;
}

void ElementCandidateCache::clear() {
  candidates_.clear();
  processIdentifier_ = 0;
  windowRect_ = {};
  cachedAt_ = 0;
}

bool ElementCandidateCache::lookup(double px, double py, int32_t processIdentifier,
                                   const ElementRect& windowRect, double now,
                                   VexmoraUIElementCandidate* found) {
  if (!candidates_.empty() && isFreshFor(processIdentifier, windowRect, now)) {
    const VexmoraUIElementCandidate* best = bestCandidateAtPoint(candidates_, px, py);
    if (best && best->semanticRank >= 3) {
      if (found) *found = *best;
      return true;
    }
    // Nothing good enough here, but the entries are still valid for other points and for merging,
    // so they stay.
    return false;
  }
  clear();
  return false;
}

void ElementCandidateCache::store(const std::vector<VexmoraUIElementCandidate>& fresh,
                                  int32_t processIdentifier, const ElementRect& windowRect,
                                  double now) {
  // Returning first keeps an empty walk from renewing the age of old entries.
  if (fresh.empty()) return;
  std::vector<VexmoraUIElementCandidate> merged;
  // Checked against the old key and time, before they are replaced below. A full cache of 256 is
  // not merged but starts again from the fresh candidates; with 255 held, one more fits.
  if (isFreshFor(processIdentifier, windowRect, now) &&
      candidates_.size() <= kCandidateCacheCapacity - 1) {
    merged = candidates_;
  }
  appendUniqueCandidates(merged, fresh);
  candidates_ = std::move(merged);
  processIdentifier_ = processIdentifier;
  windowRect_ = windowRect;
  // Merged older entries take the new time as well, so they live on for as long as the fresh ones.
  cachedAt_ = now;
}

}  // namespace vex::capture
