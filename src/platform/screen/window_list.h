#pragma once
// The on-screen windows of the display, front to back, as the display
// backend lists them (`DisplayBackend::onScreenWindows`): each one's bounds,
// process, class, type, opacity and layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vex::platform {

// Window layers in the spirit of window levels: desktop windows lie below
// normal ones (negative), panels and notifications above.
inline constexpr int64_t kDesktopWindowLayer = -2147483623;
inline constexpr int64_t kNormalWindowLayer = 0;
inline constexpr int64_t kDockWindowLayer = 20;
inline constexpr int64_t kNotificationWindowLayer = 25;
inline constexpr int64_t kPopupWindowLayer = 101;

struct WindowListEntry {
  uint32_t windowIdentifier = 0;  // the client window (the top-level without a manager)
  // Bounds in root-window pixels, frame included; empty when unknown.
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t processIdentifier = 0;  // _NET_WM_PID, 0 when missing
  std::string className;          // WM_CLASS class ("Gedit"); empty when missing
  std::string instanceName;       // WM_CLASS instance ("gedit")
  std::vector<std::string> windowTypes;  // "_NET_WM_WINDOW_TYPE_DOCK", ...
  double opacity = 1.0;           // _NET_WM_WINDOW_OPACITY as 0..1
  int64_t layer = kNormalWindowLayer;
  bool systemInterface = false;   // a dock, panel or notification window
};

// The layer and system-interface flag for a window's type atoms' names.
int64_t windowLayerForTypes(const std::vector<std::string>& windowTypes, bool* systemInterface);

}  // namespace vex::platform
