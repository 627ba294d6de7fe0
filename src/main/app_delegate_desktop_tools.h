#pragma once
// The desktop tools as the delegate wires them: the manager's operations in
// the delegate's services, the whiteboard's hand-offs (capture editor,
// clipboard, save panel, pins) and the steps around opening a tool.

#include <memory>

namespace vex::capture {
class CaptureTriggers;
class PinHandOff;
}  // namespace vex::capture

namespace vex::app {

class AppDelegate;
struct AppServices;

void installDesktopTools(AppDelegate& delegate);
// Where the whiteboard's Pin goes; without one a pin is refused and the drawing stays.
void setDesktopToolPinHandOff(std::shared_ptr<capture::PinHandOff> pins);
// toggleDesktopTool for the scale ruler, the caliper and the angle measure:
// open captures close first; the angle measure freezes the screen without our
// own windows and pins.
void toggleDesktopToolAroundCaptures(AppServices& services, capture::CaptureTriggers* triggers, int kind);

}  // namespace vex::app
