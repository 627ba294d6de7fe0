#pragma once
// The packing of raw pixels parked at a quit: cut into blocks of whole rows,
// each compressed with LZ4 in its fast mode, so that a quit writes a fraction
// of the raw size at close to the disk's own speed. A block that would not
// shrink (noise) is stored as it is. Plain functions, no Qt.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vex::history {

enum class ParkedBlockKind : uint8_t { Stored = 0, Lz4 = 1 };

// Raw bytes per block: large enough that the compressor keeps its pace, small
// enough that a quit's writers never hold much beside the picture itself.
inline constexpr size_t kParkedBlockBytes = size_t(4) << 20;

// Rows of `bytesPerLine` bytes that go into one block (at least one).
size_t parkedRowsPerBlock(size_t bytesPerLine);

// Packs one block into `out` (replacing what it held) and says how it is kept.
ParkedBlockKind packParkedBlock(std::string_view raw, std::vector<char>& out);

// Unpacks a block into exactly `rawSize` bytes at `out`; false when the block
// is damaged (an unknown kind, a stored block of another size, or LZ4 data
// that does not give exactly rawSize bytes).
bool unpackParkedBlock(uint8_t kind, std::string_view packed, char* out, size_t rawSize);

}  // namespace vex::history
