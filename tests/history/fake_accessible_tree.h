/*
 * Implements the platform's accessibility interfaces with in-memory objects. A test grows a tree
 * with add() from the service's application element, sets the public fields, and the code under
 * test reads them back through the interfaces. Parents own their children, while the link upwards
 * is weak. After hold(), applicationElement() blocks until release(), which stalls a caller that
 * starts from the application. The mutex covers only that held flag, so the tree and the other
 * fields must not be changed while another thread reads them.
 */
#pragma once
// A small accessible tree of another application for the tests of the
// selection reader and of smart paste's folder: elements with a role,
// states, text and a selection; the service finds the focused element.

#include "platform/desktop/accessibility_elements.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vex::test {

// Has to be owned by a shared_ptr, as add() makes it: otherwise weak_from_this() is empty and the
// children would report no parent.
class FakeAccessible : public platform::AccessibleElement, public std::enable_shared_from_this<FakeAccessible> {
 public:
  explicit FakeAccessible(std::string role, std::string name = {}) : role_(std::move(role)), name_(std::move(name)) {
    state.showing = true;
  }

  std::shared_ptr<FakeAccessible> add(std::string role, std::string name = {}) {
    auto child = std::make_shared<FakeAccessible>(std::move(role), std::move(name));
    // A strong pointer here would form a cycle with children_ and the tree would never be freed.
    child->parent_ = weak_from_this();
    children_.push_back(child);
    return child;
  }

  // The address keeps apart two elements with the same role and name.
  std::string identity() const override { return role_ + "|" + name_ + "|" + std::to_string(uintptr_t(this)); }
  int32_t processIdentifier() override { return 7; }
  std::optional<platform::AccessibleAttributes> attributes() override {
    platform::AccessibleAttributes a;
    a.role = role_;
    a.url = url;
    return a;
  }
  std::vector<std::string> actionNames() override { return {}; }
  // Null for the root, and for an element whose parent has been destroyed.
  platform::AccessibleElementRef parent() override { return parent_.lock(); }
  std::vector<platform::AccessibleElementRef> children() override { return {children_.begin(), children_.end()}; }
  std::optional<platform::AccessibleStates> states() override { return state; }
  std::optional<std::string> name() override { return name_; }
  std::optional<std::string> text(int64_t maximum) override {
    // Text over the limit is refused whole, not cut, and the limit is compared with bytes here.
    if (!hasText || int64_t(content.size()) > maximum) return std::nullopt;
    return content;
  }
  std::optional<platform::AccessibleTextSelection> selectedText(int64_t maximum) override {
    if (selectionCharacters <= 0) return std::nullopt;
    // Too long is reported as a count without text, so a caller can tell it from nothing selected,
    // which is nullopt. With a maximum of 8001, a count of 8002 takes this path.
    if (selectionCharacters > maximum) return platform::AccessibleTextSelection{{}, selectionCharacters};
    return platform::AccessibleTextSelection{selection, selectionCharacters};
  }

  // Selects `text` of `characters` code points.
  void select(std::string text, int64_t characters) {
    selection = std::move(text);
    // Passed in because size() would count bytes: an emoji is one code point but four bytes. The
    // two are not checked against each other.
    selectionCharacters = characters;
  }

  platform::AccessibleStates state;
  std::string url;
  bool hasText = false;
  std::string content;
  std::string selection;
  int64_t selectionCharacters = 0;

 private:
  std::string role_, name_;
  std::weak_ptr<FakeAccessible> parent_;
  std::vector<std::shared_ptr<FakeAccessible>> children_;
};

class FakeAccessibilityService : public platform::AccessibilityService {
 public:
  FakeAccessibilityService() : application(std::make_shared<FakeAccessible>("AXApplication")) {}

  bool isTrusted() override { return true; }
  platform::AccessibleElementRef applicationElement(int32_t pid) override {
    // Waits before looking at the pid, so an unknown process blocks as well while held.
    waitWhileHeld();
    return pid == processIdentifier ? application : nullptr;
  }
  platform::AccessibleElementRef elementAtPosition(const platform::AccessibleElementRef&, double, double) override {
    return nullptr;
  }
  std::vector<platform::AccessibleElementRef> windows(const platform::AccessibleElementRef& app) override {
    return app ? app->children() : std::vector<platform::AccessibleElementRef>{};
  }
  platform::AccessibleElementRef focusedElement(const platform::AccessibleElementRef&, int) override {
    return focused;
  }

  // A hung application: every call waits until release().
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    // Several worker threads may be waiting, and each has to wake.
    released_.notify_all();
  }

  int32_t processIdentifier = 4242;
  std::shared_ptr<FakeAccessible> application;
  std::shared_ptr<FakeAccessible> focused;

 private:
  void waitWhileHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested under the lock, so a spurious wake-up keeps waiting and a call while
    // not held returns at once.
    released_.wait(lock, [&] { return !held_; });
  }
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

}  // namespace vex::test
