#include "capture/live/gif_raw_frames.h"

#include "capture/live/gif_record_walker.h"
#include "capture/live/live_capture_rules.h"

#include <algorithm>
#include <cstring>

namespace vex::capture {

struct GifRawFrameReader::State {
  GifFileType* gif = nullptr;
  bool failed = false;
  bool ended = false;
  GifExtensionsSeen seen;
  // Whether the canvas is empty before the next frame (it is at the start).
  bool canvasEmpty = true;
};

GifRawFrameReader::GifRawFrameReader() : s_(std::make_unique<State>()) {}

GifRawFrameReader::~GifRawFrameReader() {
  if (s_->gif) {
    int error = 0;
    DGifCloseFile(s_->gif, &error);
  }
}

bool GifRawFrameReader::open(const std::string& path) {
  if (s_->gif) return false;
  int code = 0;
  s_->gif = DGifOpenFileName(path.c_str(), &code);
  if (!s_->gif) return false;
  if (!gifCanvasWithinRecordingLimits(s_->gif)) {
    s_->failed = true;
    return false;
  }
  return true;
}

int GifRawFrameReader::width() const { return s_->gif ? s_->gif->SWidth : 0; }
int GifRawFrameReader::height() const { return s_->gif ? s_->gif->SHeight : 0; }
bool GifRawFrameReader::failed() const { return s_->failed; }

bool GifRawFrameReader::next(RawGifFrame& frame) {
  State& s = *s_;
  if (!s.gif || s.failed || s.ended) return false;
  GifFileType* gif = s.gif;
  auto fail = [&s] {
    s.failed = true;
    return false;
  };
  const GifRecordStep step = walkToNextGifImage(gif, s.seen);
  if (step == GifRecordStep::End) {
    s.ended = true;
    return false;
  }
  if (step == GifRecordStep::Failed) return fail();
  const GraphicsControlBlock gcb = s.seen.takeControl();
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = gifImageColourMap(gif);
  if (!map) return fail();
  frame.left = d.Left;
  frame.top = d.Top;
  frame.width = d.Width;
  frame.height = d.Height;
  frame.interlaced = d.Interlace;
  frame.colours = std::clamp(map->ColorCount, 0, 256);
  frame.palette.resize(size_t(frame.colours) * 3);
  for (int i = 0; i < frame.colours; ++i) {
    frame.palette[size_t(i) * 3] = map->Colors[i].Red;
    frame.palette[size_t(i) * 3 + 1] = map->Colors[i].Green;
    frame.palette[size_t(i) * 3 + 2] = map->Colors[i].Blue;
  }
  frame.transparentIndex = gcb.TransparentColor == NO_TRANSPARENT_COLOR ? -1 : gcb.TransparentColor;
  frame.delayCentiseconds = gcb.DelayTime;
  if (!readGifImageData(gif, frame.minCodeSize, frame.data)) return fail();
  // Which canvas the frame meets, and which one it leaves.
  const int W = gif->SWidth, H = gif->SHeight;
  const bool coversCanvas = frame.left <= 0 && frame.top <= 0 && frame.left + frame.width >= W &&
                            frame.top + frame.height >= H;
  frame.standsAlone = s.canvasEmpty || (coversCanvas && frame.transparentIndex < 0);
  if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
    s.canvasEmpty = s.canvasEmpty || coversCanvas;
  } else if (gcb.DisposalMode != DISPOSE_PREVIOUS) {
    s.canvasEmpty = false;
  }
  return true;
}

GifFrameSurvey surveyGifFrames(const std::string& path) {
  GifRawFrameReader reader;
  GifFrameSurvey survey;
  if (!reader.open(path)) return survey;
  RawGifFrame frame;
  int frames = 0;
  bool alone = true;
  while (reader.next(frame)) {
    ++frames;
    alone = alone && frame.standsAlone;
  }
  if (reader.failed()) return survey;
  survey.frames = frames;
  survey.allStandAlone = alone;
  return survey;
}

// GIF's LZW: codes packed from the low bit, a clear code, an end code, the
// code size growing to 12 bits.
bool decodeGifFrameIndices(const std::vector<uint8_t>& data, int minCodeSize, uint8_t* out, size_t count) {
  if (minCodeSize < 1 || minCodeSize > 8) return false;
  const uint32_t clearCode = 1u << minCodeSize, endCode = clearCode + 1;
  thread_local std::vector<uint16_t> prefix(4096), length(4096);
  thread_local std::vector<uint8_t> suffix(4096), first(4096);
  for (uint32_t c = 0; c < clearCode; ++c) {
    prefix[c] = 0;
    length[c] = 1;
    suffix[c] = uint8_t(c);
    first[c] = uint8_t(c);
  }
  int codeSize = minCodeSize + 1;
  uint32_t next = clearCode + 2;
  int64_t previous = -1;
  uint64_t bits = 0;
  int held = 0;
  size_t at = 0, written = 0;
  while (written < count) {
    while (held < codeSize && at < data.size()) {
      bits |= uint64_t(data[at++]) << held;
      held += 8;
    }
    if (held < codeSize) break;  // the data ends early: the rest stays empty
    const uint32_t code = uint32_t(bits & ((1u << codeSize) - 1));
    bits >>= codeSize;
    held -= codeSize;
    if (code == clearCode) {
      codeSize = minCodeSize + 1;
      next = clearCode + 2;
      previous = -1;
      continue;
    }
    if (code == endCode) break;
    if (previous < 0) {
      if (code >= clearCode) return false;
      out[written++] = uint8_t(code);
      previous = code;
      // With a minimum code size of 1 the first free code (4) already needs
      // the next width; it is widened after this first code, as encoders do.
      if (next >= (1u << codeSize) && codeSize < 12) ++codeSize;
      continue;
    }
    if (code > next || (code == next && next >= 4096)) return false;
    if (next < 4096) {
      const uint8_t head = code < next ? first[code] : first[previous];
      prefix[next] = uint16_t(previous);
      suffix[next] = head;
      first[next] = first[previous];
      length[next] = uint16_t(length[previous] + 1);
      ++next;
      if (next >= (1u << codeSize) && codeSize < 12) ++codeSize;
    }
    // The string of `code`, written back to front.
    const size_t n = length[code];
    const size_t fits = std::min(n, count - written);
    uint32_t c = code;
    for (size_t skip = n - fits; skip > 0; --skip) c = prefix[c];
    for (size_t i = fits; i > 0; --i) {
      out[written + i - 1] = suffix[c];
      c = prefix[c];
    }
    written += fits;
    previous = code;
  }
  return written == count;
}


bool decodeStandAloneGifFrame(const RawGifFrame& frame, int W, int H, std::vector<uint8_t>& bgra) {
  if (W <= 0 || H <= 0 || frame.width <= 0 || frame.height <= 0) return false;
  // Buffers are sized by the canvas and the frame: both stay within a recording's.
  if (int64_t(W) * int64_t(H) > kMaximumGifFramePixels || frame.width > W || frame.height > H) return false;
  const size_t pixels = size_t(frame.width) * size_t(frame.height);
  thread_local std::vector<uint8_t> indices;
  indices.resize(pixels);  // every index is written, or the frame is damaged
  if (!decodeGifFrameIndices(frame.data, frame.minCodeSize, indices.data(), pixels)) return false;
  bgra.resize(size_t(W) * size_t(H) * 4);
  const bool coversCanvas =
      frame.left <= 0 && frame.top <= 0 && frame.left + frame.width >= W && frame.top + frame.height >= H;
  if (!coversCanvas) std::memset(bgra.data(), 0, bgra.size());
  // A colour for every index: the transparent one is an empty pixel, one past
  // the palette is opaque black, so a frame over the whole canvas with no
  // transparent index still hides everything below it.
  uint32_t colours[256];
  std::fill(std::begin(colours), std::end(colours), kGifColourOutsidePalette);
  for (int i = 0; i < frame.colours; ++i) {
    colours[i] = 0xff000000u | (uint32_t(frame.palette[size_t(i) * 3]) << 16) |
                 (uint32_t(frame.palette[size_t(i) * 3 + 1]) << 8) | frame.palette[size_t(i) * 3 + 2];
  }
  if (frame.transparentIndex >= 0 && frame.transparentIndex < 256) colours[frame.transparentIndex] = 0;
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = frame.interlaced ? 4 : 1;
  const int x0 = std::max(0, frame.left), x1 = std::min(W, frame.left + frame.width);
  size_t row = 0;  // rows in the order they are stored
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = frame.interlaced ? kStart[pass] : 0; y < frame.height;
         y += frame.interlaced ? kStep[pass] : 1, ++row) {
      const int cy = frame.top + y;
      if (cy < 0 || cy >= H || x1 <= x0) continue;
      const uint8_t* source = indices.data() + row * size_t(frame.width) + size_t(x0 - frame.left);
      uint32_t* target = reinterpret_cast<uint32_t*>(bgra.data() + (size_t(cy) * size_t(W) + size_t(x0)) * 4);
      for (int x = 0; x < x1 - x0; ++x) target[x] = colours[source[x]];
    }
  }
  return true;
}

}  // namespace vex::capture
