/*
 * Holds the shown windows as an unsorted list and works the order out afresh whenever it is asked
 * for. Showing a window again gives it a new sequence number, while a level change leaves that
 * number alone. The resulting order can be turned into stacking requests that run from the top
 * window down.
 */
#include "platform/windows/window_stacking_order.h"

#include <algorithm>

namespace vex::platform {

void WindowStackingOrder::windowShown(uint64_t window, int level) {
  // Dropping the old entry first keeps one entry per window.
  windowHidden(window);
  entries_.push_back({window, level, nextSequence_++});
}

void WindowStackingOrder::setLevel(uint64_t window, int level) {
  for (Entry& e : entries_)
    if (e.window == window) e.level = level;
}

void WindowStackingOrder::windowHidden(uint64_t window) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [window](const Entry& e) { return e.window == window; }),
                 entries_.end());
}

bool WindowStackingOrder::contains(uint64_t window) const {
  return std::any_of(entries_.begin(), entries_.end(), [window](const Entry& e) { return e.window == window; });
}

int WindowStackingOrder::levelOf(uint64_t window) const {
  for (const Entry& e : entries_)
    if (e.window == window) return e.level;
  return kNormalWindowLevel;
}

std::vector<uint64_t> WindowStackingOrder::bottomToTop() const {
  std::vector<Entry> sorted = entries_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    return a.level != b.level ? a.level < b.level : a.sequence < b.sequence;
  });
  std::vector<uint64_t> order;
  order.reserve(sorted.size());
  for (const Entry& e : sorted) order.push_back(e.window);
  return order;
}

std::vector<StackRequest> restackRequests(const std::vector<uint64_t>& bottomToTop) {
  std::vector<StackRequest> requests;
  requests.reserve(bottomToTop.size());
  // Windows {1, 2, 3} give {3, 0}, {2, 3}, {1, 2}. A 0 in the list is skipped, because as a
  // sibling it would mean the top of the whole stack.
  uint64_t above = 0;
  for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it) {
    if (*it == 0) continue;
    requests.push_back({*it, above});
    above = *it;
  }
  return requests;
}

}  // namespace vex::platform
