#pragma once
// Reading other applications' interface elements through the accessibility
// service: the element at a point, an element's role, frame, URL, actions,
// parent and children, its states, name, text and selected text, and an
// application's windows and focused element. Roles and subroles are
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

// The states of an element that callers decide by.
struct AccessibleStates {
  bool focused = false;   // holds the keyboard focus
  bool editable = false;  // its text can be changed
  bool active = false;    // a window: the one that has the focus
  bool showing = false;   // on screen
  bool selected = false;  // a selected item of a list, table, tree or tab bar
};

// The selected text of an element: `characters` counts Unicode code points
// of the whole selection; `text` is empty when that count was over the limit.
struct AccessibleTextSelection {
  std::string text;  // UTF-8
  int64_t characters = 0;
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
  // Nothing when the service did not answer.
  virtual std::optional<AccessibleStates> states() { return std::nullopt; }
  // The accessible name ("" when it has none); nothing when the service did not answer.
  virtual std::optional<std::string> name() { return std::nullopt; }
  // The element's whole text when it has text and at most `maximumCharacters`
  // code points; nothing otherwise.
  virtual std::optional<std::string> text(int64_t maximumCharacters) {
    (void)maximumCharacters;
    return std::nullopt;
  }
  // The first non-empty selection of the element's text; nothing when it has
  // no text or no selection. A selection over `maximumCharacters` is reported
  // by its length only.
  virtual std::optional<AccessibleTextSelection> selectedText(int64_t maximumCharacters) {
    (void)maximumCharacters;
    return std::nullopt;
  }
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
  // The element that holds the keyboard focus inside the application's active
  // window, looked for among at most `budget` elements; null when none is found.
  virtual AccessibleElementRef focusedElement(const AccessibleElementRef& application, int budget) {
    (void)application;
    (void)budget;
    return nullptr;
  }
  // How many calls of this service so far got no answer (the application did
  // not answer in time, or is still taken for hung after such a call): a
  // lookup that raised it was not refused, only not answered.
  virtual int unansweredCalls() const { return 0; }
};

}  // namespace vex::platform
