#pragma once
// Notices keys pressed in any application without taking them from anyone;
// the display backend makes the watch (`DisplayBackend::createKeyWatch`).
// Each key is judged by where the keyboard was when it was pressed, not by
// where it is once the watch gets to read it. Which presses count is the
// caller's test (the backend offers the program's own,
// `DisplayBackend::isEscapePress` and
// `DisplayBackend::isPlainPPressOutsideOurKeyWindows`): the fallback of a global
// Esc hot key that another client holds, the plain P that brings
// click-through pins back.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vex::platform {

struct WatchedKeyPress {
  uint16_t macKeyCode = 0;     // the key, as the shortcut tables name keys
  bool modifiersHeld = false;  // Shift, Ctrl, Alt or Super down (Caps Lock does not count)
  // Whether a window of ours had the keyboard when the key was pressed;
  // unknown: ask the server now.
  std::optional<bool> ownWindowHadKeyboard = std::nullopt;
};

class KeyWatch : public QObject {
 public:
  using PressTest = std::function<bool(const WatchedKeyPress&)>;

  // Calls onPress on the main thread for each press that passes `counts`,
  // key repeats left out. False where keys cannot be watched.
  virtual bool start(PressTest counts, std::function<void()> onPress) = 0;
  virtual void stop() = 0;
  virtual bool running() const = 0;
};

// A server that shows us no other program's keys.
class UnsupportedKeyWatch final : public KeyWatch {
 public:
  bool start(PressTest, std::function<void()>) override { return false; }
  void stop() override {}
  bool running() const override { return false; }
};

}  // namespace vex::platform
