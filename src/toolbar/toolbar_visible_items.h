#pragma once
// The toolbar's item list as the user's settings choose it. Read afresh at
// every call, so a change made in the settings window shows on the next
// toolbar that is built.

#include <cstdint>
#include <vector>

#include "toolbar/toolbar_action_table.h"

namespace vex::toolbar {

// The normalised mask of the stored `ToolbarVisibleItems` (every row when
// nothing usable is stored or registered).
uint32_t storedToolbarVisibleMask();

std::vector<ToolbarAction> visibleToolbarItems(bool whiteboard);

}  // namespace vex::toolbar
