// GIF's variable-length LZW of one frame's colour indices, written as the
// file's data sub-blocks (a length byte, then up to 255 bytes), with the same
// minimum code size giflib would use for the frame's colour map.
#include "capture/live/gif_file_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace vex::capture {

namespace {

class BlockWriter {
 public:
  explicit BlockWriter(std::vector<uint8_t>& out) : out_(out) {}
  void code(uint32_t value, int bits) {
    accumulator_ |= uint64_t(value) << filled_;
    filled_ += bits;
    while (filled_ >= 8) {
      byte(uint8_t(accumulator_ & 0xff));
      accumulator_ >>= 8;
      filled_ -= 8;
    }
  }
  void finish() {
    if (filled_ > 0) byte(uint8_t(accumulator_ & 0xff));
    accumulator_ = 0;
    filled_ = 0;
    if (blockStart_ != npos) out_[blockStart_] = uint8_t(out_.size() - blockStart_ - 1);
    blockStart_ = npos;
  }

 private:
  static constexpr size_t npos = size_t(-1);
  void byte(uint8_t b) {
    if (blockStart_ == npos || out_.size() - blockStart_ - 1 == 255) {
      if (blockStart_ != npos) out_[blockStart_] = 255;
      blockStart_ = out_.size();
      out_.push_back(0);
    }
    out_.push_back(b);
  }
  std::vector<uint8_t>& out_;
  uint64_t accumulator_ = 0;
  int filled_ = 0;
  size_t blockStart_ = npos;
};

// (prefix code, next index) -> code, open addressing. Each slot keeps its key
// and code side by side, stamped with the table's generation: the table is
// emptied by moving to the next generation, not by clearing it (a frame of
// noisy content empties it hundreds of times).
class CodeTable {
 public:
  CodeTable() : slots_(kSlots) {}
  void clear() {
    if (++generation_ == kGenerations) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      generation_ = 1;
    }
  }
  // The slot of the pair: its code when found, else a free slot.
  size_t find(uint32_t key, bool& found) const {
    const uint32_t stamped = (uint32_t(generation_) << 20) | key;
    size_t slot = (key * 2654435761u) >> (32 - kBits);
    for (;;) {
      const Slot& s = slots_[slot];
      if ((s.stampedKey >> 20) != generation_) break;
      if (s.stampedKey == stamped) {
        found = true;
        return slot;
      }
      slot = (slot + 1) & (kSlots - 1);
    }
    found = false;
    return slot;
  }
  uint16_t code(size_t slot) const { return slots_[slot].code; }
  void put(size_t slot, uint32_t key, uint16_t code) { slots_[slot] = Slot{(uint32_t(generation_) << 20) | key, code}; }

 private:
  struct Slot {
    uint32_t stampedKey = 0;  // generation (12 bits) above the key (20 bits); generation 0 is never in use
    uint16_t code = 0;
  };
  static constexpr int kBits = 13;  // 8192 slots for at most 4096 codes
  static constexpr uint16_t kGenerations = 1 << 12;
  static constexpr size_t kSlots = size_t(1) << kBits;
  std::vector<Slot> slots_;
  uint16_t generation_ = 0;
};

}  // namespace

void gifCompressFrame(QuantizedGifFrame& frame) {
  frame.compressed.clear();
  frame.compressedCodeSize = 0;
  if (frame.colorCount <= 0 || frame.colorCount > 256 || frame.indices.empty()) return;
  // giflib writes a colour map of 2^bits entries and codes from max(2, bits).
  const int minCodeSize = std::max(2, std::max(1, GifBitSize(frame.colorCount)));
  const uint32_t clearCode = 1u << minCodeSize;
  std::vector<uint8_t> out;
  out.reserve(frame.indices.size() / 2 + 64);
  BlockWriter writer(out);
  thread_local CodeTable table;
  table.clear();
  int codeSize = minCodeSize + 1;
  uint32_t maxCode = clearCode + 1;
  writer.code(clearCode, codeSize);
  uint32_t current = frame.indices[0];
  for (size_t i = 1; i < frame.indices.size(); ++i) {
    const uint32_t next = frame.indices[i];
    // 20 bits: a 12-bit prefix code and an 8-bit index.
    const uint32_t key = (current << 8) | next;
    bool found = false;
    const size_t slot = table.find(key, found);
    if (found) {
      current = table.code(slot);
      continue;
    }
    writer.code(current, codeSize);
    table.put(slot, key, uint16_t(++maxCode));
    if (maxCode >= (1u << codeSize)) ++codeSize;
    if (maxCode == 4095) {
      writer.code(clearCode, codeSize);
      table.clear();
      codeSize = minCodeSize + 1;
      maxCode = clearCode + 1;
    }
    current = next;
  }
  writer.code(current, codeSize);
  writer.code(clearCode, codeSize);
  writer.code(clearCode + 1, minCodeSize + 1);
  writer.finish();
  frame.compressed = std::move(out);
  frame.compressedCodeSize = minCodeSize;
}

}  // namespace vex::capture
