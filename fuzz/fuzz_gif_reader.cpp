// Fuzzes the readers of GIF recordings: the reader that composes frames in
// order and the one that keeps each frame's stored data for decoding on its
// own. Whatever the bytes, neither allocates past a recording's canvas, and
// every frame that stands alone decodes to the pixels the composing reader
// shows, or both fail at that frame.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "capture/live/gif_frame_reader.h"
#include "capture/live/gif_raw_frames.h"
#include "capture/live/live_capture_rules.h"
#include "fuzz_require.h"

namespace {

// The readers open files by path: one memory file per fuzzing process (no
// disk in the way), rewritten for every input and opened again through /proc.
int inputFile() {
  static const int fd = memfd_create("vexmora-fuzz-gif", 0);
  return fd;
}

bool writeInput(const uint8_t* data, size_t size) {
  const int fd = inputFile();
  if (fd < 0 || ftruncate(fd, 0) != 0) return false;
  return pwrite(fd, data, size, 0) == ssize_t(size);
}

std::string inputPath() { return "/proc/self/fd/" + std::to_string(inputFile()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::capture;
  if (size >= 10) {
    // Canvases the readers accept are allocated and copied for every frame;
    // past 4096 pixels a run is slow without finding more, so only the
    // refusal of those past a recording's is checked.
    const int64_t pixels = int64_t(data[6] | data[7] << 8) * int64_t(data[8] | data[9] << 8);
    if (pixels > (int64_t(1) << 12) && pixels <= kMaximumGifFramePixels) return 0;
  }
  if (!writeInput(data, size)) return 0;
  const std::string path = inputPath();
  GifFrameReader composed;
  GifRawFrameReader stored;
  const bool opened = composed.open(path);
  vex::fuzz::require(stored.open(path) == opened, "the readers disagree on opening the file");
  if (!opened) return 0;
  vex::fuzz::require(int64_t(composed.width()) * composed.height() <= kMaximumGifFramePixels,
                     "a canvas larger than a recording opened");
  const int W = composed.width(), H = composed.height();
  std::vector<uint8_t> canvas, alone;
  RawGifFrame raw;
  int delay = 0;
  for (int frame = 0; frame < 32; ++frame) {
    const bool next = composed.next(canvas, delay);
    const bool storedNext = stored.next(raw);
    if (!next) {
      // The stored reader may still read a frame whose data does not decode.
      if (storedNext) {
        std::vector<uint8_t> indices(size_t(raw.width) * size_t(raw.height));
        vex::fuzz::require(!decodeGifFrameIndices(raw.data, raw.minCodeSize, indices.data(), indices.size()),
                           "the stored reader reads a frame the composing one fails on");
        if (raw.standsAlone) {
          vex::fuzz::require(!decodeStandAloneGifFrame(raw, W, H, alone), "a frame decodes alone but not in order");
        }
      }
      break;
    }
    vex::fuzz::require(storedNext, "the composing reader reads a frame the stored one does not");
    vex::fuzz::require(raw.width <= W && raw.height <= H, "a frame larger than its canvas was read");
    vex::fuzz::require(canvas.size() == size_t(W) * size_t(H) * 4, "a composed frame of the wrong size");
    if (!raw.standsAlone) continue;
    vex::fuzz::require(decodeStandAloneGifFrame(raw, W, H, alone), "a frame composes in order but not alone");
    vex::fuzz::require(alone == canvas, "the two decode paths give different pixels");
  }
  return 0;
}
