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

// (prefix code, next index) -> code, open addressing. A slot packs the
// 20-bit key above the 12-bit code in one word (0: empty; no code is 0), so
// the whole table is 32 KiB and stays in the first-level cache; emptying it
// after every 4093 codes costs far less than a lookup that leaves the cache.
class CodeTable {
 public:
  CodeTable() : slots_(kSlots, 0) {}
  void clear() { std::fill(slots_.begin(), slots_.end(), 0u); }
  // The slot of the pair: its code when found, else a free slot.
  size_t find(uint32_t key, bool& found) const {
    size_t slot = (key * 2654435761u) >> (32 - kBits);
    for (;;) {
      const uint32_t s = slots_[slot];
      if (s == 0) break;
      if ((s >> 12) == key) {
        found = true;
        return slot;
      }
      slot = (slot + 1) & (kSlots - 1);
    }
    found = false;
    return slot;
  }
  uint16_t code(size_t slot) const { return uint16_t(slots_[slot] & 0xfffu); }
  void put(size_t slot, uint32_t key, uint16_t code) { slots_[slot] = (key << 12) | code; }

 private:
  static constexpr int kBits = 13;  // 8192 slots for at most 4096 codes
  static constexpr size_t kSlots = size_t(1) << kBits;
  std::vector<uint32_t> slots_;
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
  // Runs of one index (most of a screen) skip the table: every code that
  // stands for a run of one index knows the code of that run one longer
  // (0: not made yet), which is what the table would answer.
  thread_local std::vector<int16_t> runIndex(4096);    // the index a code repeats, -1 for a mixed string
  thread_local std::vector<uint16_t> runLonger(4096);  // the code of the run one index longer, 0 for none
  const auto resetRoots = [clearCode] {
    for (uint32_t c = 0; c < clearCode; ++c) {
      runIndex[c] = int16_t(c);
      runLonger[c] = 0;
    }
  };
  resetRoots();
  int codeSize = minCodeSize + 1;
  uint32_t maxCode = clearCode + 1;
  writer.code(clearCode, codeSize);
  uint32_t current = frame.indices[0];
  int currentRun = runIndex[current];
  for (size_t i = 1; i < frame.indices.size(); ++i) {
    const uint32_t next = frame.indices[i];
    const bool extendsRun = int(next) == currentRun;
    if (extendsRun && runLonger[current] != 0) {
      current = runLonger[current];
      continue;
    }
    // 20 bits: a 12-bit prefix code and an 8-bit index.
    const uint32_t key = (current << 8) | next;
    bool found = false;
    const size_t slot = table.find(key, found);
    if (found) {
      current = table.code(slot);
      currentRun = runIndex[current];
      continue;
    }
    writer.code(current, codeSize);
    const uint16_t made = uint16_t(++maxCode);
    table.put(slot, key, made);
    runIndex[made] = extendsRun ? int16_t(next) : int16_t(-1);
    runLonger[made] = 0;
    if (extendsRun) runLonger[current] = made;
    if (maxCode >= (1u << codeSize)) ++codeSize;
    if (maxCode == 4095) {
      writer.code(clearCode, codeSize);
      table.clear();
      resetRoots();
      codeSize = minCodeSize + 1;
      maxCode = clearCode + 1;
    }
    current = next;
    currentRun = int(next);
  }
  writer.code(current, codeSize);
  writer.code(clearCode, codeSize);
  writer.code(clearCode + 1, minCodeSize + 1);
  writer.finish();
  frame.compressed = std::move(out);
  frame.compressedCodeSize = minCodeSize;
}

}  // namespace vex::capture
