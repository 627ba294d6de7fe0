#pragma once
// Reading other applications' interface elements through the accessibility
// service: the element at a point, an element's role, frame, URL, actions,
// parent and children, and an application's windows. Roles and subroles are
// reported in the vocabulary the recogniser ranks by ("AXButton",
// "AXStaticText", "AXGroup", ...), whatever the service calls them.
// Rectangles are in global display coordinates (top-left of the primary
// screen, y down, points). Every call is bounded by the service's time-out and
// may be made from any single worker thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vex::platform {

struct AccessibleFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What one batched read of an element gives; a missing value stays empty.
struct AccessibleAttributes {
  std::string role;       // empty: no role
  std::string subrole;
  std::optional<AccessibleFrame> frame;
  std::string url;        // a link's or document's address, empty when none
};

class AccessibleElement {
 public:
  virtual ~AccessibleElement() = default;
  // Equal for two handles of one element; used to visit an element once.
  virtual std::string identity() const = 0;
  // The owning process, 0 when it cannot be told.
  virtual int32_t processIdentifier() = 0;
  virtual std::optional<AccessibleAttributes> attributes() = 0;
  virtual std::vector<std::string> actionNames() = 0;
  virtual std::shared_ptr<AccessibleElement> parent() = 0;
  // Children in the order the service gives them, each once.
  virtual std::vector<std::shared_ptr<AccessibleElement>> children() = 0;
};

using AccessibleElementRef = std::shared_ptr<AccessibleElement>;

class AccessibilityService {
 public:
  virtual ~AccessibilityService() = default;
  // Whether other applications' elements can be read at all.
  virtual bool isTrusted() = 0;
  // The application element of a process; null when it has none.
  virtual AccessibleElementRef applicationElement(int32_t processIdentifier) = 0;
  // The deepest element at the point (global display coordinates); null when none.
  virtual AccessibleElementRef elementAtPosition(const AccessibleElementRef& application,
                                                 double x, double y) = 0;
  // The application's top-level windows.
  virtual std::vector<AccessibleElementRef> windows(const AccessibleElementRef& application) = 0;
};

}  // namespace vex::platform
