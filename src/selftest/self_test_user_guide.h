#pragma once
// The user guide the "help" diagnostic checks: authored Chinese text on quick
// start, shortcuts, the tray menu, capture modes and automation, with the
// command reference of `vexmora --help`. Plain logic.

#include <string>

namespace vex::selftest {

std::string builtInUserGuide();

}  // namespace vex::selftest
