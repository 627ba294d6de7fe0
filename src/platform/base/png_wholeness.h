#pragma once
// The one check of whether a PNG file can be whole, for every folder of
// pictures we keep (history entries, pins): its signature and header chunk
// at the start, its end chunk at the end. It reads 45 bytes whatever the
// picture's size, so it may run on any thread at start; a file cut short,
// emptied or overwritten fails, a file damaged inside its pixel data passes
// and fails when it is decoded. The whole read (every chunk's checksum and
// the pixel data's compressed stream) tells that too, off the main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex::platform {

struct PngPixelSize {
  uint32_t width = 0, height = 0;
};

// The signature (8 bytes) and the header chunk (25); the end chunk (12).
inline constexpr size_t kPngHeadBytes = 33;
inline constexpr size_t kPngTailBytes = 12;

// A PNG file of `size` bytes that begins with `head` and ends with `tail`:
// its pixel size when it can be whole (a signature, a header chunk whose
// checksum matches and whose size is not 0, room for data, the end chunk
// last), else none.
std::optional<PngPixelSize> pngLooksWhole(std::string_view head, std::string_view tail, uint64_t size);
// The same read from an open file (its first and last bytes only); none
// when it cannot be read or is no regular file.
std::optional<PngPixelSize> pngFileLooksWhole(int fd);
std::optional<PngPixelSize> pngFileLooksWhole(const std::string& path);

// Reads the file through: the signature, every chunk within the file with a
// matching checksum, the header chunk first and valid, the data chunks one
// run whose compressed stream inflates to exactly the rows the header
// promises (each with a known filter) and ends there, the end chunk last.
// Its pixel size when all of that holds, else none. Memory stays small
// whatever the picture's size: nothing is decoded into pixels. A set `stop`
// ends the read between two pieces of the file, with none (a large picture
// takes a while to read through, and a quit waits for it).
std::optional<PngPixelSize> pngFileReadsWhole(const std::string& path, const std::atomic<bool>* stop = nullptr);

}  // namespace vex::platform
