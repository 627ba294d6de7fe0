#pragma once
// Watches the keyboard without taking anything from other applications:
// XInput2 raw key events on the root window, with the modifier keys tracked
// by keycode (raw events carry no modifier state) and the key's character
// taken from the current layout. Used to bring click-through pins back with
// a plain P pressed in any application; keys pressed while one of our own
// windows has the focus are left to that window.

#include <QObject>

#include <functional>
#include <memory>

namespace vex::platform {

class PassthroughKeyWatch : public QObject {
  Q_OBJECT
 public:
  PassthroughKeyWatch();
  ~PassthroughKeyWatch() override;
  // Calls onPlainP for a press of P without Shift, Ctrl, Alt or Super (Caps
  // Lock does not matter) and without repeat. False when XInput2 is missing.
  bool start(std::function<void()> onPlainP);
  void stop();
  bool running() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  void readEvents();
};

}  // namespace vex::platform
