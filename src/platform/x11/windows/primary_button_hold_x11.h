#pragma once
// The first button's hold followed through XInput 2 raw events on the root
// window, which reach us whoever holds the pointer.

#include <memory>

#include "platform/windows/pin_window.h"

namespace vex::platform {

std::unique_ptr<PrimaryButtonHold> followX11PrimaryButtonHold(
    QWindow* window, const QPointF& pressGlobal, std::function<void(const PrimaryButtonRelease&)> released);

}  // namespace vex::platform
