/*
 * Reads the start of /proc/meminfo into a fixed buffer and scans it line by line for one key,
 * giving its figure in bytes.
 */
#include "platform/base/available_memory.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace vex::platform {

std::optional<uint64_t> parseMemAvailable(const char* text, std::size_t length) {
  constexpr std::string_view kKey = "MemAvailable:";
  const std::string_view all(text, length);
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(at, end - at);
    // On a last line without a newline this becomes size + 1, which ends the loop.
    at = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    uint64_t kib = 0;
    bool digits = false;
    for (char c : line.substr(kKey.size())) {
      if (c >= '0' && c <= '9') {
        // Tested before multiplying: up to this bound kib * 10 + 9 still fits.
        if (kib > (UINT64_MAX - 9) / 10) return std::nullopt;
        kib = kib * 10 + uint64_t(c - '0');
        digits = true;
      } else if (digits) {
        break;
      }
    }
    // The kernel's kB are 1024 bytes, so "MemAvailable: 2048 kB" gives 2097152.
    if (!digits || kib > UINT64_MAX / 1024) return std::nullopt;
    return kib * 1024;
  }
  return std::nullopt;
}

std::optional<uint64_t> availableMemoryBytes() {
  std::FILE* file = std::fopen("/proc/meminfo", "re");
  if (!file) return std::nullopt;
  char buffer[8192];
  const std::size_t length = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  return parseMemAvailable(buffer, length);
}

}  // namespace vex::platform
