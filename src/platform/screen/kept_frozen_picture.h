#pragma once
// Whether the display server keeps a frozen screen's picture for the next
// freeze. A new screen-sized picture is fresh memory in the server, and its
// first writes cost a page fault every 4 KiB (about 2,000 at 1920 x 1080,
// 8,100 at 3840 x 2160) just when the user is waiting for the frozen screen.
// A kept picture has its pages mapped, so the next freeze only copies. It is
// kept while the system has memory to spare and the screen keeps its size.

#include <cstdint>
#include <optional>

namespace vex::platform {

// Below this much available memory nothing is kept, whatever its size.
inline constexpr uint64_t kKeptPictureMemoryFloorBytes = uint64_t(512) << 20;
// Nothing is kept unless the system could give this many pictures more.
inline constexpr uint64_t kKeptPictureHeadroomFactor = 8;

struct FrozenPictureFacts {
  int pictureWidth = 0, pictureHeight = 0;  // the picture, in pixels
  int screenWidth = 0, screenHeight = 0;    // the screen now
  int bytesPerPixel = 4;
  // MemAvailable; none when the system does not say (then it is kept).
  std::optional<uint64_t> availableBytes;
};

bool keepFrozenPicture(const FrozenPictureFacts& facts);

}  // namespace vex::platform
