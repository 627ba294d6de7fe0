#pragma once
// A GIF file's frames as they are stored (compressed data, colour map,
// placement, delay), read in order without decoding their pixels, and the
// decoding of one such frame on its own. A frame that needs no earlier frame
// to be composed (its canvas starts empty, or it covers the whole canvas
// opaquely) can be decoded on any thread, so the frames of a recording are
// decoded in parallel. Plain C++.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vex::capture {

struct RawGifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int minCodeSize = 0;
  std::vector<uint8_t> data;     // the LZW codes, sub-block lengths removed
  std::vector<uint8_t> palette;  // rgb triples, `colours` of them
  int colours = 0;
  int transparentIndex = -1;  // -1: none
  int delayCentiseconds = 0;  // 0 when the file gives none
  // Composed without the frames before it: onto an empty canvas, or over the
  // whole canvas with every pixel opaque.
  bool standsAlone = false;
};

class GifRawFrameReader {
 public:
  GifRawFrameReader();
  ~GifRawFrameReader();
  GifRawFrameReader(const GifRawFrameReader&) = delete;
  GifRawFrameReader& operator=(const GifRawFrameReader&) = delete;

  bool open(const std::string& path);
  int width() const;
  int height() const;
  // The next frame; false at the end or on a damaged file (`failed()`).
  bool next(RawGifFrame& frame);
  bool failed() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Frames of the file and whether every one of them stands alone; frames -1
// when the file cannot be read.
struct GifFrameSurvey {
  int frames = -1;
  bool allStandAlone = false;
};
GifFrameSurvey surveyGifFrames(const std::string& path);

// A pixel whose index lies past the frame's palette, in every reader: opaque
// black (BGRA premultiplied, read as one 32-bit value).
inline constexpr uint32_t kGifColourOutsidePalette = 0xff000000u;

// The one LZW decoder of GIF image data, for the frames decoded alone and
// for those composed in order: `count` palette indices into `out`. False for
// damaged data (a code past the table, a minimum code size outside 1..8, too
// few codes).
bool decodeGifFrameIndices(const std::vector<uint8_t>& data, int minCodeSize, uint8_t* out, size_t count);

// Decodes a frame that stands alone into a canvas of the given size (BGRA
// premultiplied, width x 4 bytes a row): its pixels where it draws, zero
// (transparent) everywhere else. False for damaged data, and for a canvas
// larger than a recording's or a frame larger than the canvas.
bool decodeStandAloneGifFrame(const RawGifFrame& frame, int canvasWidth, int canvasHeight,
                              std::vector<uint8_t>& bgra);

}  // namespace vex::capture
