#pragma once
// Animated GIF files through giflib: a frame is quantised to a colour map of
// its own (at most 256 colours, one index kept for transparency when the
// frame has transparent pixels), then written full size with its delay in
// hundredths of a second; the file loops for ever (NETSCAPE2.0, count 0).
// Plain C++, no Qt; quantising is independent per frame, so frames can be
// quantised on several threads and written in order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GifFileType;

namespace vex::capture {

struct QuantizedGifFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;  // width x height, rows top first
  std::vector<uint8_t> palette;  // rgb triples, colorCount of them
  int colorCount = 0;
  int transparentIndex = -1;  // -1: every pixel opaque
  // The indices already LZW-compressed (gifCompressFrame), as GIF data
  // sub-blocks; empty: the writer compresses them itself.
  std::vector<uint8_t> compressed;
  int compressedCodeSize = 0;
};

// Quantises premultiplied 32-bit pixels (the bytes of QImage's
// Format_ARGB32_Premultiplied on a little-endian machine: B, G, R, A). A
// pixel whose alpha is below half becomes the transparent index; the others
// are un-premultiplied. None for an empty frame.
std::optional<QuantizedGifFrame> quantizeGifFrame(const uint8_t* bgraPremultiplied, int width, int height,
                                                  int bytesPerLine);

// Compresses the frame's indices the way its colour map will be written, so
// frames can be compressed on several threads and only copied in order.
void gifCompressFrame(QuantizedGifFrame& frame);

class GifFileWriter {
 public:
  GifFileWriter() = default;
  ~GifFileWriter();  // an unfinished file is closed as it is
  GifFileWriter(const GifFileWriter&) = delete;
  GifFileWriter& operator=(const GifFileWriter&) = delete;

  // Creates the file (never over an existing one: O_EXCL, mode 0600).
  bool create(const std::string& path, std::string* error = nullptr);
  // Appends a frame; a delay of 0 or less, a frame of another size than the
  // first one, or a closed writer drops it (false).
  bool addFrame(const QuantizedGifFrame& frame, int delayCentiseconds);
  // Writes the trailer and closes; false when nothing was written or the
  // file could not be completed.
  bool finish();
  bool isOpen() const { return gif_ != nullptr; }
  int framesWritten() const { return frames_; }

 private:
  bool writeHeader(int width, int height);
  GifFileType* gif_ = nullptr;
  int width_ = 0, height_ = 0;
  int frames_ = 0;
  bool failed_ = false;
};

// A decoded frame of a GIF file: the composed canvas (BGRA premultiplied,
// width x 4 bytes a row) and its delay in hundredths of a second (0 when the
// file gives none).
struct DecodedGifFrame {
  std::vector<uint8_t> bgra;
  int delayCentiseconds = 0;
};
struct DecodedGif {
  int width = 0, height = 0;
  int loopCount = -1;  // -1: no NETSCAPE2.0 block
  std::vector<DecodedGifFrame> frames;
};
// Reads a whole GIF file; none when it cannot be read or holds no frame.
std::optional<DecodedGif> decodeGifFile(const std::string& path, std::string* error = nullptr);

}  // namespace vex::capture
