#pragma once
// The on-screen windows of the display, front to back, as the display
// backend lists them (`DisplayBackend::onScreenWindows`): each one's bounds,
// process, class, type, opacity and layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/window_handle.h"

namespace vex::platform {

// Window layers in the spirit of window levels: desktop windows lie below
// normal ones (negative), panels and notifications above.
inline constexpr int64_t kDesktopWindowLayer = -2147483623;
inline constexpr int64_t kNormalWindowLayer = 0;
inline constexpr int64_t kDockWindowLayer = 20;
inline constexpr int64_t kNotificationWindowLayer = 25;
inline constexpr int64_t kPopupWindowLayer = 101;

// What a window is for, as its program says.
enum class WindowType {
  Normal,
  Desktop,
  Dock,
  Toolbar,
  Menu,
  Utility,
  Splash,
  Dialog,
  DropdownMenu,
  PopupMenu,
  Tooltip,
  Notification,
  Combo,
};

struct WindowListEntry {
  WindowHandle window;  // the client window (the top-level without a manager)
  // Bounds in root-window pixels, frame included; empty when unknown.
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t processIdentifier = 0;  // 0 when the window does not say
  std::string className;          // the program's class ("Gedit"); empty when missing
  std::string instanceName;       // its instance ("gedit")
  std::vector<WindowType> windowTypes;  // preferred first; types we do not know are left out
  double opacity = 1.0;           // 0..1
  int64_t layer = kNormalWindowLayer;
  bool systemInterface = false;   // a dock, panel or notification window
};

// The layer and system-interface flag for a window's types (the first one
// the program names is its preferred one).
int64_t windowLayerForTypes(const std::vector<WindowType>& windowTypes, bool* systemInterface);

}  // namespace vex::platform
