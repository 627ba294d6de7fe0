#pragma once
// Notices Esc pressed in any application without taking it from anyone:
// XInput 2 raw key presses on the root window of a connection of its own.
// The fallback of a global Esc hot key that could not be grabbed (another
// client holds Esc): the key still reaches the application in front.

#include <QObject>

#include <functional>
#include <memory>

namespace vex::platform {

class EscapeKeyWatch : public QObject {
  Q_OBJECT
 public:
  EscapeKeyWatch();
  ~EscapeKeyWatch() override;
  // Calls onEscape on the main thread for each press of Esc that is not a
  // repeat. False without a display or XInput 2.
  bool start(std::function<void()> onEscape);
  void stop();
  bool running() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  void readEvents();
};

}  // namespace vex::platform
