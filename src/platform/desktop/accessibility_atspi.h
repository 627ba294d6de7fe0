#pragma once
// The accessibility service over AT-SPI 2 (libatspi). Roles are reported in
// the recogniser's vocabulary ("AXButton", ...). Every D-Bus call is bounded
// by the messaging time-out; calls from several threads are serialised, as
// libatspi is not thread-safe.

#include "platform/desktop/accessibility_elements.h"

#include <functional>
#include <memory>
#include <utility>
#include <string>

namespace vex::platform {

struct AtspiServiceOptions {
  int messagingTimeoutMilliseconds = 80;
  // Root-window pixels per point: AT-SPI speaks pixels, callers points.
  double pixelsPerPoint = 1.0;
  // With screens of different pixel ratios one ratio cannot serve: when set,
  // these map root pixels to display points and back through the screen the
  // rectangle or point lies on, and pixelsPerPoint is not used.
  std::function<AccessibleFrame(const AccessibleFrame& rootPixels)> displayFrameForRootPixels;
  std::function<std::pair<double, double>(double displayX, double displayY)> rootPixelForDisplayPoint;
};

std::shared_ptr<AccessibilityService> createAtspiAccessibilityService(
    AtspiServiceOptions options = {});

// The recogniser's role name for an AT-SPI role (its numeric AtspiRole value):
// empty for no role, "AXButton" and so on where one fits, else a name of our
// own that ranks as a container.
std::string accessibilityRoleNameForAtspiRole(int atspiRole);

}  // namespace vex::platform
