#pragma once
// The X11 window list: from the window manager's stacking list
// (_NET_CLIENT_LIST_STACKING) with each client's process, class, type, opacity
// and frame extents, or, when no window manager runs, the mapped children of
// the root window in stacking order. Subsystems ask the display backend.

#include <optional>
#include <string>
#include <vector>

#include "platform/screen/window_list.h"

namespace vex::platform {

// Front to back. Empty optional when the display cannot be reached.
std::optional<std::vector<WindowListEntry>> x11OnScreenWindows();
// The window types of _NET_WM_WINDOW_TYPE's atom names, in their order;
// names of types we do not know are left out.
std::vector<WindowType> windowTypesForAtomNames(const std::vector<std::string>& names);

}  // namespace vex::platform
