#pragma once
// Fills of smart removal kept per removal. A fill depends on nothing but the
// hole and the pixels of its working area, so a removal that meets the same
// pixels again (the preview rebuilt after undo or redo, the output drawn at
// the preview's resolution) replays its stored fill instead of searching
// patches again. Entries are keyed by a digest of the hole and those pixels,
// read in R, G, B, A order whichever order the image stores them in.

#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "annotation/geometry/smart_removal_engine.h"

namespace vex::annotation {

class SmartRemovalResults {
 public:
  // inpaintMaskedRegion, or the stored outcome of the same hole over the same pixels.
  int inpaint(uint8_t* pixels, int width, int height, int bytesPerRow, const RemovalMask& mask,
              const SmartRemovalParameters& parameters, bool swapRedBlue);

  size_t entryCount() const;
  uint64_t replayCount() const;

 private:
  struct Key {
    uint64_t digest[2] = {0, 0};
    RemovalWorkingArea area;
    bool operator==(const Key& other) const;
  };
  struct Entry {
    Key key;
    int result = 0;
    std::vector<uint8_t> filled;  // the hole's pixels after the fill, row by row, as R, G, B, A
  };
  static constexpr size_t kMaxEntries = 64;
  static constexpr size_t kMaxBytes = 64u * 1024 * 1024;

  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  size_t bytes_ = 0;
  uint64_t replays_ = 0;
};

}  // namespace vex::annotation
