#pragma once
// The number of device-frame styles: 0 no frame, 1..17 the frames. Shared by
// the frame drawing and the capture view, which keeps the chosen style,
// without one pulling in the other.

#include <cstdint>

namespace vex::capture {

inline constexpr int64_t kShellStyleCount = 18;

}  // namespace vex::capture
