/*
 * Packs blocks of pixel rows with LZ4 and unpacks them again, falling back to a plain copy. The
 * kind returned by packParkedBlock must be kept with the block, as must its raw size, since
 * unpackParkedBlock needs both.
 */
#include "history/history_park_codec.h"

#include <lz4.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vex::history {

size_t parkedRowsPerBlock(size_t bytesPerLine) {
  if (bytesPerLine == 0) return 1;
  // Lines of 7680 bytes give 546 rows; a line longer than a block gives 0 here, raised to 1 so
  // that callers' loops advance.
  return std::max<size_t>(1, kParkedBlockBytes / bytesPerLine);
}

ParkedBlockKind packParkedBlock(std::string_view raw, std::vector<char>& out) {
  out.clear();
  if (!raw.empty() && raw.size() <= size_t(LZ4_MAX_INPUT_SIZE)) {
    out.resize(size_t(LZ4_compressBound(int(raw.size()))));
    const int packed = LZ4_compress_default(raw.data(), out.data(), int(raw.size()), int(out.size()));
    // Only a real gain counts, so a packed block is never larger than its raw bytes.
    if (packed > 0 && size_t(packed) < raw.size()) {
      out.resize(size_t(packed));
      return ParkedBlockKind::Lz4;
    }
  }
  out.assign(raw.begin(), raw.end());
  return ParkedBlockKind::Stored;
}

bool unpackParkedBlock(uint8_t kind, std::string_view packed, char* out, size_t rawSize) {
  switch (ParkedBlockKind(kind)) {
    case ParkedBlockKind::Stored:
      if (packed.size() != rawSize) return false;
      if (rawSize > 0) std::memcpy(out, packed.data(), rawSize);
      return true;
    case ParkedBlockKind::Lz4: {
      // The sizes are checked before they are narrowed to int for LZ4.
      if (packed.empty() || packed.size() > size_t(INT_MAX) || rawSize == 0 || rawSize > size_t(LZ4_MAX_INPUT_SIZE))
        return false;
      // The safe decoder never writes past rawSize and refuses malformed input.
      const int got = LZ4_decompress_safe(packed.data(), out, int(packed.size()), int(rawSize));
      return got >= 0 && size_t(got) == rawSize;
    }
  }
  // A kind byte read from a file can hold a value outside the enum.
  return false;
}

}  // namespace vex::history
