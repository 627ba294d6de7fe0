// Whether the server keeps a frozen screen's picture for the next freeze: only
// a picture of the screen's present size, and only while the system could
// give several more such pictures (and never below the floor).
#include "platform/screen/kept_frozen_picture.h"

#include <gtest/gtest.h>

namespace kept_frozen_picture_test {
namespace {

using vex::platform::FrozenPictureFacts;
using vex::platform::keepFrozenPicture;

constexpr uint64_t kMiB = uint64_t(1) << 20;

struct Case {
  const char* name;
  FrozenPictureFacts facts;
  bool kept;
};

// 1920 x 1080 x 4 is 7.9 MiB (8 x: 63 MiB, under the 512 MiB floor);
// 3840 x 2160 x 4 is 31.6 MiB (8 x: 253 MiB); 7680 x 4320 x 4 is 126.6 MiB
// (8 x: 1,013 MiB).
const Case kCases[] = {
    {"full HD, plenty of memory", {1920, 1080, 1920, 1080, 4, 4096 * kMiB}, true},
    {"full HD, just the floor", {1920, 1080, 1920, 1080, 4, 512 * kMiB}, true},
    {"full HD, under the floor", {1920, 1080, 1920, 1080, 4, 511 * kMiB}, false},
    {"4K, the floor is enough", {3840, 2160, 3840, 2160, 4, 512 * kMiB}, true},
    {"8K, the floor is not eight pictures", {7680, 4320, 7680, 4320, 4, 1000 * kMiB}, false},
    {"8K, eight pictures to spare", {7680, 4320, 7680, 4320, 4, 1100 * kMiB}, true},
    {"the system does not say", {1920, 1080, 1920, 1080, 4, std::nullopt}, true},
    {"the screen grew since", {1920, 1080, 2560, 1440, 4, 4096 * kMiB}, false},
    {"the screen shrank since", {2560, 1440, 1920, 1080, 4, 4096 * kMiB}, false},
    {"only the height changed", {1920, 1080, 1920, 1200, 4, 4096 * kMiB}, false},
    {"no picture", {0, 0, 0, 0, 4, 4096 * kMiB}, false},
};

TEST(KeptFrozenPicture, KeptOnlyForTheScreensSizeWithMemoryToSpare) {
  for (const Case& c : kCases) EXPECT_EQ(keepFrozenPicture(c.facts), c.kept) << c.name;
}

}  // namespace
}  // namespace kept_frozen_picture_test
