#pragma once
// Window shapes through the X shape extension.

#include "platform/screen/live_region.h"

namespace vex::platform {

WindowShaping& x11WindowShaping();

}  // namespace vex::platform
