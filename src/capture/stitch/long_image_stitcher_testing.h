#pragma once
// Hooks for tests that need an allocation to fail on purpose.

#include <cstddef>

namespace vex::capture {

using StitchReallocFunction = void* (*)(void*, size_t);
// Replaces the realloc the stitched image grows with; null restores std::realloc.
void setStitchReallocForTesting(StitchReallocFunction function);

}  // namespace vex::capture
