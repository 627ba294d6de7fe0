#include "platform/screen/kept_frozen_picture.h"

#include <algorithm>

namespace vex::platform {

bool keepFrozenPicture(const FrozenPictureFacts& facts) {
  if (facts.pictureWidth <= 0 || facts.pictureHeight <= 0) return false;
  // A picture of another size is of no use to the next freeze.
  if (facts.pictureWidth != facts.screenWidth || facts.pictureHeight != facts.screenHeight) return false;
  if (!facts.availableBytes) return true;
  const uint64_t bytes = uint64_t(facts.pictureWidth) * uint64_t(facts.pictureHeight) * uint64_t(std::max(facts.bytesPerPixel, 1));
  return *facts.availableBytes >= std::max(kKeptPictureMemoryFloorBytes, bytes * kKeptPictureHeadroomFactor);
}

}  // namespace vex::platform
