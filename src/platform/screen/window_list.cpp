/*
 * Turns the types a window declares into a stacking layer and a flag for docks and notifications.
 * Only the first type counts: {Dialog, Dock} gives layer 0 and a false flag.
 */
#include "platform/screen/window_list.h"

namespace vex::platform {

int64_t windowLayerForTypes(const std::vector<WindowType>& windowTypes, bool* systemInterface) {
  // Cleared before the early return, so a caller's old value never survives; the pointer may be
  // null.
  if (systemInterface) *systemInterface = false;
  if (windowTypes.empty()) return kNormalWindowLayer;
  switch (windowTypes.front()) {
    case WindowType::Desktop:
      return kDesktopWindowLayer;
    case WindowType::Dock:
      if (systemInterface) *systemInterface = true;
      return kDockWindowLayer;
    case WindowType::Notification:
      if (systemInterface) *systemInterface = true;
      return kNotificationWindowLayer;
    case WindowType::DropdownMenu:
    case WindowType::PopupMenu:
    case WindowType::Menu:
    case WindowType::Tooltip:
    case WindowType::Combo:
      return kPopupWindowLayer;
    case WindowType::Normal:
    case WindowType::Dialog:
    case WindowType::Utility:
    case WindowType::Toolbar:
    case WindowType::Splash:
      return kNormalWindowLayer;
  }
  // Reached only by a value outside the enumerators.
  return kNormalWindowLayer;
}

}  // namespace vex::platform
