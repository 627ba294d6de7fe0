#pragma once
// How much memory the system can still give without swapping: MemAvailable of
// /proc/meminfo (free memory plus the caches the kernel can drop).

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vex::platform {

// The MemAvailable line of a /proc/meminfo text, in bytes; none without one.
std::optional<uint64_t> parseMemAvailable(const char* text, std::size_t length);
// None when /proc/meminfo cannot be read.
std::optional<uint64_t> availableMemoryBytes();

}  // namespace vex::platform
