#pragma once
// Keys watched through XInput 2 raw events.

#include <memory>

#include "platform/input/key_watch.h"

namespace vex::platform {

std::unique_ptr<KeyWatch> createX11KeyWatch();
// A plain P outside our windows that take keys, in the server's layout; where
// the press does not say where the keyboard was, the server is asked now.
bool isPlainPPressOutsideOurKeyWindowsX11(const WatchedKeyPress& press);

}  // namespace vex::platform
