/*
 * Plays a GIF forward, composing every image onto one canvas that persists between calls. After a
 * successful open(), each next() walks to the following image record, decodes its indices, draws
 * them over what earlier frames left, copies the canvas out, then applies the frame's disposal so
 * the canvas is ready for the next call. Reaching the end or failing is final: later calls return
 * false without touching the file.
 */
#include "capture/live/gif_frame_reader.h"

#include "capture/live/gif_raw_frames.h"
#include "capture/live/gif_record_walker.h"

#include <algorithm>
#include <cstring>

namespace vex::capture {

struct GifFrameReader::State {
  GifFileType* gif = nullptr;
  std::vector<uint8_t> canvas;
  std::vector<uint8_t> data;     // the frame's LZW codes
  std::vector<uint8_t> indices;  // the frame's palette indices, rows as stored
  GifExtensionsSeen seen;
  bool failed = false;
  bool ended = false;
};

namespace {

std::string gifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF error " + std::to_string(code);
}

}  // namespace

GifFrameReader::GifFrameReader() : s_(std::make_unique<State>()) {}

GifFrameReader::~GifFrameReader() {
  if (s_->gif) {
    int error = 0;
    DGifCloseFile(s_->gif, &error);
  }
}

// A refused canvas size leaves the handle open until the destructor, so a second open() on the
// same object returns false even after such a failure.
bool GifFrameReader::open(const std::string& path, std::string* error) {
  if (s_->gif) return false;
  int code = 0;
  s_->gif = DGifOpenFileName(path.c_str(), &code);
  if (!s_->gif) {
    if (error) *error = gifError(code);
    return false;
  }
  if (s_->gif->SWidth <= 0 || s_->gif->SHeight <= 0) {
    if (error) *error = "empty GIF canvas";
    s_->failed = true;
    return false;
  }
  if (!gifCanvasWithinRecordingLimits(s_->gif)) {
    if (error) *error = "GIF canvas larger than any recording";
    s_->failed = true;
    return false;
  }
  s_->canvas.assign(size_t(s_->gif->SWidth) * size_t(s_->gif->SHeight) * 4, 0);
  return true;
}

int GifFrameReader::width() const { return s_->gif ? s_->gif->SWidth : 0; }
int GifFrameReader::height() const { return s_->gif ? s_->gif->SHeight : 0; }
int GifFrameReader::loopCount() const { return s_->seen.loopCount; }
bool GifFrameReader::failed() const { return s_->failed; }

bool GifFrameReader::next(std::vector<uint8_t>& bgra, int& delay) {
  State& s = *s_;
  if (!s.gif || s.failed || s.ended) return false;
  GifFileType* gif = s.gif;
  const int W = gif->SWidth, H = gif->SHeight;
  const GifRecordStep step = walkToNextGifImage(gif, s.seen);
  if (step == GifRecordStep::End) {
    s.ended = true;
    return false;
  }
  // A null map covers two failures at once: a walk that gave neither an image nor the end, and an
  // image without a colour map.
  const ColorMapObject* map = step == GifRecordStep::Image ? gifImageColourMap(gif) : nullptr;
  if (!map) {
    s.failed = true;
    return false;
  }
  const GifImageDesc& d = gif->Image;
  const GraphicsControlBlock gcb = s.seen.takeControl();
  std::vector<uint8_t> before;
  // Saved before any pixel is drawn, and only for the mode that restores it, which spares other
  // frames a full canvas copy.
  if (gcb.DisposalMode == DISPOSE_PREVIOUS) before = s.canvas;
  // The same decoder as frames decoded alone, so both give the same pixels
  // for any data, damaged or not.
  int minCodeSize = 0;
  const size_t pixels = size_t(d.Width) * size_t(d.Height);
  s.indices.resize(pixels);
  if (!readGifImageData(gif, minCodeSize, s.data) ||
      !decodeGifFrameIndices(s.data, minCodeSize, s.indices.data(), pixels)) {
    s.failed = true;
    return false;
  }
  // Interlaced images come in four passes of rows.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  size_t stored = 0;  // rows in the order they are stored
  for (int pass = 0; pass < passes; ++pass) {
    // Clipped rows still advance `stored`, keeping source and target in step. For an interlaced
    // height of 10, stored rows 0 to 9 land on y = 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1, ++stored) {
      const int cy = d.Top + y;
      if (cy < 0 || cy >= H) continue;
      const uint8_t* row = s.indices.data() + stored * size_t(d.Width);
      uint8_t* line = s.canvas.data() + size_t(cy) * size_t(W) * 4;
      for (int x = 0; x < d.Width; ++x) {
        const int cx = d.Left + x;
        const int index = row[x];
        // A transparent pixel keeps what the canvas already shows. This is tested before the
        // palette bound, so a transparent index past the palette still draws nothing.
        if (cx < 0 || cx >= W || index == gcb.TransparentColor) continue;
        uint8_t* p = line + size_t(cx) * 4;
        if (index >= map->ColorCount) {
          std::memcpy(p, &kGifColourOutsidePalette, 4);
          continue;
        }
        p[0] = map->Colors[index].Blue;
        p[1] = map->Colors[index].Green;
        p[2] = map->Colors[index].Red;
        p[3] = 255;
      }
    }
  }
  // The copy must precede disposal, which alters the canvas for the following frame only.
  bgra = s.canvas;
  delay = gcb.DelayTime;
  if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
    for (int y = std::max(0, d.Top); y < std::min(H, d.Top + d.Height); ++y) {
      const int x0 = std::max(0, d.Left), x1 = std::min(W, d.Left + d.Width);
      // Clears to transparent, not to the file's background colour. With W = 100, Left = 90 and
      // Width = 20, columns 90 to 99 are cleared, 40 bytes a row.
      if (x1 > x0) std::memset(s.canvas.data() + (size_t(y) * size_t(W) + size_t(x0)) * 4, 0, size_t(x1 - x0) * 4);
    }
  } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
    s.canvas = std::move(before);
  }
  return true;
}

}  // namespace vex::capture
