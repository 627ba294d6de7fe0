#pragma once
// Pins as the delegate sees them: the pin slots of its services, the pin
// hand-off of the capture outputs, and what the pin store borrows from the
// shell (history, memory relief, clipboard, alerts).

#include "capture/output/capture_output.h"

#include <memory>

namespace vex::app {

class AppDelegate;

// Fills the delegate's PinServices and the pin store's hooks.
void installPins(AppDelegate& delegate);
// Where the capture's Pin and the pin outputs put their artifacts.
std::shared_ptr<capture::PinHandOff> makePinHandOff();

}  // namespace vex::app
