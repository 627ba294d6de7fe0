#pragma once
// The element the ui-recognition diagnostic aims at inside another
// application, found through the accessibility service: a row, any element
// smaller than its window, or a selected element, looked for window by window
// with one visit budget for the whole search. Plain logic over the service's
// interface.

#include "platform/desktop/accessibility_elements.h"

#include <optional>
#include <string_view>

namespace vex::selftest {

enum class ElementTarget { WindowControl, Row, AnyElement, Selection };

inline constexpr int kElementSearchBudget = 240;

// "window-control", "row", "any-element"; anything else (or nothing) is the selection.
ElementTarget elementTargetNamed(std::string_view value);
std::string_view elementTargetName(ElementTarget target);

// A frame the search can use: readable, wider and taller than 1 point.
std::optional<platform::AccessibleFrame> usableFrame(platform::AccessibleElement& element);

// The frame of the first element found (global display coordinates, y down);
// nothing when none is found within the budget. Title-bar buttons belong to
// the window manager on X11, so the window-control target finds nothing.
std::optional<platform::AccessibleFrame> findTargetElement(platform::AccessibilityService& service,
                                                           const platform::AccessibleElementRef& application,
                                                           ElementTarget target);

}  // namespace vex::selftest
