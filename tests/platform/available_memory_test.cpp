// The system's available memory read from a /proc/meminfo text: the
// MemAvailable line in bytes, whatever its place; none for a text without
// one or with a value that does not fit.
#include "platform/base/available_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace available_memory_test {

using vex::platform::parseMemAvailable;

TEST(AvailableMemory, ReadsTheMemAvailableLine) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<uint64_t> bytes;
  };
  const Case cases[] = {
      {"between other lines",
       "MemTotal:       24576000 kB\nMemFree:         1000000 kB\nMemAvailable:   23244288 kB\nBuffers: 1 kB\n",
       uint64_t(23244288) * 1024},
      {"last line without a newline", "MemFree: 5 kB\nMemAvailable: 12 kB", uint64_t(12) * 1024},
      {"zero", "MemAvailable:        0 kB\n", uint64_t(0)},
      {"a look-alike key only", "XMemAvailable: 7 kB\nMemAvailableX 9 kB\n", std::nullopt},
      {"no value", "MemAvailable:   kB\n", std::nullopt},
      {"no such line (old kernels)", "MemTotal: 100 kB\nMemFree: 50 kB\n", std::nullopt},
      {"too large for bytes", "MemAvailable: 99999999999999999999 kB\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseMemAvailable(c.text.data(), c.text.size()), c.bytes);
  }
}

TEST(AvailableMemory, ThisSystemReportsSome) {
  const auto bytes = vex::platform::availableMemoryBytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_GT(*bytes, 0u);
}

}  // namespace available_memory_test
