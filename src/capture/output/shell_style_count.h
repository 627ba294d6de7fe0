#pragma once
// The number of device-frame styles, shared by the capture's state and the
// frame drawing without one pulling in the other.

#include <cstdint>

namespace vex::capture {

// ShellStyle: 0 no frame .. 17 rounded card.
inline constexpr int64_t kShellStyleCount = 18;

}  // namespace vex::capture
