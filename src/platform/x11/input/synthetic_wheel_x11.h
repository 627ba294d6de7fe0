#pragma once
// The X11 wheel: notches posted through XTest, and the forward-only guard as
// an XInput 2 synchronous grab of the wheel buttons on a thread of its own.
// Subsystems ask the display backend.

#include <functional>
#include <memory>

#include "platform/input/synthetic_wheel.h"

namespace vex::platform {

std::unique_ptr<SyntheticWheel> createX11SyntheticWheel();
std::unique_ptr<ForwardWheelGuard> startX11ForwardWheelGuard(const WheelGuardRegion& region,
                                                             std::function<void()> forward);

}  // namespace vex::platform
