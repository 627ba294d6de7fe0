#pragma once
// Keys watched through XInput 2 raw events.

#include <memory>

#include "platform/input/key_watch.h"

namespace vex::platform {

std::unique_ptr<KeyWatch> createX11KeyWatch();

}  // namespace vex::platform
