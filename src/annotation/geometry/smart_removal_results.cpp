/*
 * Remembers the outcome of hole fills, so that the same hole over the same pixels is copied back
 * rather than computed again. A call digests the parameters, the mask and the pixels of the
 * working area into a key and looks it up in a list guarded by a mutex. On a miss it runs the
 * engine and puts the outcome at the front; on a hit it moves the entry there, so the back holds
 * the least recently used one. Filled colours are kept as R, G, B, A in hole scan order, which
 * storing and replaying must share.
 */
#include "annotation/geometry/smart_removal_results.h"

#include <cstring>
#include <utility>

namespace vex::annotation {

namespace {

// Two independent 64-bit lanes over 8-byte words: a wrong replay needs both to collide.
class Digest {
 public:
  // The last word carries up to 7 leftover bytes in its low 56 bits and the low byte of the size
  // on top. For 12 bytes, one full word is mixed, then 4 bytes with 12 in the top byte. It is
  // mixed even when nothing is left over, so it also marks where each add ends.
  void add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      mix(word);
    }
    uint64_t tail = 0;
    for (size_t k = 0; i + k < size; ++k) tail |= uint64_t(bytes[i + k]) << (8 * k);
    mix(tail ^ (uint64_t(size) << 56));
  }
  // Hashes the raw bytes of the value, so T must have no padding or pointers.
  template <typename T>
  void addValue(const T& value) {
    add(&value, sizeof value);
  }
  uint64_t first() const { return finish(a_); }
  uint64_t second() const { return finish(b_); }

 private:
  static uint64_t rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
  static uint64_t finish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  }
  // Each lane folds the word into its previous state, so the order of the adds is part of the
  // digest.
  void mix(uint64_t word) {
    a_ = rotl(a_ + word * 0xC2B2AE3D27D4EB4Full, 31) * 0x9E3779B185EBCA87ull;
    b_ = rotl(b_ ^ (word * 0x165667B19E3779F9ull), 27) * 0x85EBCA77C2B2AE63ull + 0x27D4EB2F165667C5ull;
  }
  uint64_t a_ = 0x9E3779B97F4A7C15ull;
  uint64_t b_ = 0x94D049BB133111EBull;
};

void swapRedAndBlue(uint8_t* pixels, size_t bytes) {
  for (size_t i = 0; i + 3 < bytes; i += 4) std::swap(pixels[i], pixels[i + 2]);
}

// Passes the byte offset of each hole pixel, row by row from the top left of the box.
template <typename Visit>
void forEachHolePixel(const RemovalMask& mask, int bytesPerRow, Visit visit) {
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      if (mask.bytes[static_cast<size_t>(y) * mask.width + x]) {
        visit(static_cast<size_t>(mask.y0 + y) * bytesPerRow + static_cast<size_t>(mask.x0 + x) * 4);
      }
    }
  }
}

}  // namespace

// The area is compared field by field because it is not fed to the digest.
bool SmartRemovalResults::Key::operator==(const Key& other) const {
  return digest[0] == other.digest[0] && digest[1] == other.digest[1] && area.x0 == other.area.x0 &&
         area.y0 == other.area.y0 && area.width == other.area.width && area.height == other.area.height;
}

int SmartRemovalResults::inpaint(uint8_t* pixels, int width, int height, int bytesPerRow, const RemovalMask& mask,
                                 const SmartRemovalParameters& parameters, bool swapRedBlue) {
  // Input the engine refuses, or a working area it would refuse, costs nothing to recompute.
  const bool usable = pixels && width >= 1 && height >= 1 && bytesPerRow >= 4 * width && !mask.isEmpty() &&
                      mask.bytes.size() >= static_cast<size_t>(mask.width) * mask.height && mask.x0 >= 0 &&
                      mask.y0 >= 0 && mask.x0 + mask.width <= width && mask.y0 + mask.height <= height;
  const RemovalWorkingArea area = usable ? removalWorkingArea(width, height, mask, parameters) : RemovalWorkingArea{};
  // The product is taken in 64 bits, as two int sides could overflow. Calls that leave here are
  // neither stored nor counted as replays.
  if (!usable || area.width <= 0 || area.height <= 0 ||
      static_cast<int64_t>(area.width) * area.height > parameters.maxWorkPixels) {
    return inpaintMaskedRegion(pixels, width, height, bytesPerRow, mask, parameters, swapRedBlue);
  }

  Digest digest;
  digest.addValue(parameters.searchRadius);
  digest.addValue(parameters.patchRadius);
  digest.addValue(parameters.smoothingPasses);
  digest.addValue(parameters.ringWidth);
  digest.addValue(parameters.flatTolerance);
  digest.addValue(parameters.dominancePercent);
  digest.addValue(parameters.maxWorkPixels);
  digest.addValue(parameters.maxMaskPixels);
  // The box is in image coordinates, so the same hole moved elsewhere gets another key.
  const int box[4] = {mask.x0, mask.y0, mask.width, mask.height};
  digest.add(box, sizeof box);
  digest.add(mask.bytes.data(), static_cast<size_t>(mask.width) * mask.height);
  // Pixels are read as R, G, B, A whatever order they are stored in: the fill
  // does not depend on it, so the screen's RGBA preview and the output drawn
  // in Qt's native order share their fills.
  std::vector<uint8_t> row(static_cast<size_t>(area.width) * 4);
  // Going row by row keeps the padding beyond the area out of the digest. This must come before
  // the engine runs, since the fill overwrites these pixels.
  for (int y = 0; y < area.height; ++y) {
    const uint8_t* source = pixels + static_cast<size_t>(area.y0 + y) * bytesPerRow + static_cast<size_t>(area.x0) * 4;
    if (swapRedBlue) {
      std::memcpy(row.data(), source, row.size());
      swapRedAndBlue(row.data(), row.size());
      digest.add(row.data(), row.size());
    } else {
      digest.add(source, row.size());
    }
  }
  const Key key{{digest.first(), digest.second()}, area};

  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!(it->key == key)) continue;
      // Splicing relinks the node without copying its colours.
      entries_.splice(entries_.begin(), entries_, it);
      ++replays_;
      const Entry& entry = entries_.front();
      // Other results are replayed too, but leave the pixels untouched.
      if (entry.result == kSmartRemovalFilled) {
        size_t next = 0;
        forEachHolePixel(mask, bytesPerRow, [&](size_t offset) {
          std::memcpy(pixels + offset, &entry.filled[next], 4);
          if (swapRedBlue) swapRedAndBlue(pixels + offset, 4);
          next += 4;
        });
      }
      return entry.result;
    }
  }

  // The engine runs without the lock, so other threads can look up meanwhile. Two that miss on the
  // same key both compute and store it; the older duplicate drifts to the back.
  Entry entry;
  entry.key = key;
  entry.result = inpaintMaskedRegion(pixels, width, height, bytesPerRow, mask, parameters, swapRedBlue);
  if (entry.result == kSmartRemovalFilled) {
    forEachHolePixel(mask, bytesPerRow, [&](size_t offset) {
      entry.filled.insert(entry.filled.end(), pixels + offset, pixels + offset + 4);
      if (swapRedBlue) swapRedAndBlue(&entry.filled[entry.filled.size() - 4], 4);
    });
  }
  // Copied out because the entry is moved into the list below.
  const int result = entry.result;
  std::lock_guard lock(mutex_);
  bytes_ += entry.filled.size();
  entries_.push_front(std::move(entry));
  // The newest entry stays even if it alone exceeds kMaxBytes. Only filled colours count towards
  // bytes_, 4 per hole pixel.
  while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytes_ > kMaxBytes)) {
    bytes_ -= entries_.back().filled.size();
    entries_.pop_back();
  }
  return result;
}

size_t SmartRemovalResults::entryCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

uint64_t SmartRemovalResults::replayCount() const {
  std::lock_guard lock(mutex_);
  return replays_;
}

}  // namespace vex::annotation
