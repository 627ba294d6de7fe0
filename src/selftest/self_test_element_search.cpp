/*
 * Searches the accessibility trees of an application's windows for the frame of one element of a
 * wanted kind. findTargetElement() chooses the windows and their order, and a single Search object
 * walks them, so all windows draw on one budget of visited elements. Rows and selected elements
 * are matched on the way down, while the search for any element prefers the deepest match. Depth
 * limits and the budget bound the work on large trees.
 */
#include "selftest/self_test_element_search.h"

namespace vex::selftest {

namespace {

using platform::AccessibleElement;
using platform::AccessibleElementRef;
using platform::AccessibleFrame;

double area(const AccessibleFrame& f) { return f.width * f.height; }

// Strict comparisons: frames that only share an edge do not intersect. One spanning x from 0 to
// 100 and another starting at 100 are apart.
bool intersects(const AccessibleFrame& a, const AccessibleFrame& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class Search {
 public:
  // Looks at the children before the element itself. The window is depth 0, so up to 13 levels are
  // visited, and each visit costs one from the budget even when nothing is found.
  std::optional<AccessibleFrame> anyElement(AccessibleElement& element, int depth, const AccessibleFrame& window) {
    if (depth > 12 || budget_ == 0) return std::nullopt;
    --budget_;
    // With the budget used up the children are not even requested.
    if (budget_ >= 1) {
      for (const AccessibleElementRef& child : element.children()) {
        if (budget_ == 0) break;
        if (!child) continue;
        if (auto found = anyElement(*child, depth + 1, window)) return found;
      }
    }
    // The deepest element wins; this one only when nothing below qualified.
    const auto frame = usableFrame(element);
    // An element that nearly fills the window is no useful target. In a window of 1000 by 800 the
    // limit is 680000: 800 by 800 passes, 1000 by 700 does not.
    if (frame && area(*frame) > 0 && area(*frame) < 0.85 * area(window) && intersects(*frame, window)) return frame;
    return std::nullopt;
  }

  // Tests the element before its children, so the outermost row wins. A row without a usable frame
  // does not end the search: its children are still tried.
  std::optional<AccessibleFrame> row(AccessibleElement& element, int depth) {
    if (depth > 10 || budget_ == 0) return std::nullopt;
    --budget_;
    const auto attributes = element.attributes();
    if (attributes && attributes->role == "AXRow")
      if (auto frame = usableFrame(element)) return frame;
    return inChildren(element, [&](AccessibleElement& child) { return row(child, depth + 1); });
  }

  std::optional<AccessibleFrame> selected(AccessibleElement& element, int depth) {
    if (depth > 10 || budget_ == 0) return std::nullopt;
    --budget_;
    const auto states = element.states();
    if (states && states->selected)
      if (auto frame = usableFrame(element)) return frame;
    return inChildren(element, [&](AccessibleElement& child) { return selected(child, depth + 1); });
  }

  int budget() const { return budget_; }

 private:
  // The shared walk of row() and selected(): null children are skipped, and the first hit or an
  // empty budget ends it.
  template <typename Step>
  std::optional<AccessibleFrame> inChildren(AccessibleElement& element, Step step) {
    for (const AccessibleElementRef& child : element.children()) {
      if (budget_ == 0) break;
      if (!child) continue;
      if (auto found = step(*child)) return found;
    }
    return std::nullopt;
  }

  int budget_ = kElementSearchBudget;
};

}  // namespace

// An unknown or empty value falls back to Selection.
ElementTarget elementTargetNamed(std::string_view value) {
  if (value == "window-control") return ElementTarget::WindowControl;
  if (value == "row") return ElementTarget::Row;
  if (value == "any-element") return ElementTarget::AnyElement;
  return ElementTarget::Selection;
}

// Without a default case the compiler can warn when a new target has no name here.
std::string_view elementTargetName(ElementTarget target) {
  switch (target) {
    case ElementTarget::WindowControl:
      return "window-control";
    case ElementTarget::Row:
      return "row";
    case ElementTarget::AnyElement:
      return "any-element";
    case ElementTarget::Selection:
      break;
  }
  return "selection";
}

// A frame has to be more than 1 wide and more than 1 high, so a line of 1 by 40 is refused like a
// missing frame.
std::optional<AccessibleFrame> usableFrame(AccessibleElement& element) {
  const auto attributes = element.attributes();
  if (!attributes || !attributes->frame || attributes->frame->width <= 1 || attributes->frame->height <= 1)
    return std::nullopt;
  return attributes->frame;
}

std::optional<AccessibleFrame> findTargetElement(platform::AccessibilityService& service,
                                                 const AccessibleElementRef& application, ElementTarget target) {
  // A window control is not looked up in the tree, so it ends here; its case in the switch below
  // only completes the list.
  if (!application || target == ElementTarget::WindowControl) return std::nullopt;
  const std::vector<AccessibleElementRef> windows = service.windows(application);
  Search search;
  if (target == ElementTarget::AnyElement) {
    // The focused window first: the element a person is looking at.
    for (const AccessibleElementRef& window : windows) {
      const auto states = window ? window->states() : std::nullopt;
      if (!states || !states->active) continue;
      if (const auto frame = usableFrame(*window))
        if (auto found = search.anyElement(*window, 0, *frame)) return found;
      // Only the first active window gets this early turn. If it yields nothing, the loop below
      // goes through the windows in the service's order with what is left of the budget.
      break;
    }
  }
  for (const AccessibleElementRef& window : windows) {
    if (search.budget() < 1) break;
    if (!window) continue;
    std::optional<AccessibleFrame> found;
    switch (target) {
      case ElementTarget::Row:
        found = search.row(*window, 0);
        break;
      case ElementTarget::AnyElement:
        if (const auto frame = usableFrame(*window)) found = search.anyElement(*window, 0, *frame);
        break;
      case ElementTarget::Selection:
        found = search.selected(*window, 0);
        break;
      case ElementTarget::WindowControl:
        break;
    }
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace vex::selftest
