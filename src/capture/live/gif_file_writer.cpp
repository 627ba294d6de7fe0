/*
 * Turns premultiplied 32-bit pixels into palette frames, writes them through giflib as a looping
 * animation and can read such a file back. quantizeGifFrame touches no writer state and keeps its
 * scratch buffers per thread, so several threads may run it at once. A GifFileWriter has no lock,
 * so its calls go one after another: create, then addFrame in playing order, then finish. The
 * first frame fixes the canvas size and triggers the header. A failed write is remembered, so
 * later frames are refused and finish reports false.
 */
#include "capture/live/gif_file_writer.h"

#include "capture/live/gif_colour_quantizer.h"
#include "capture/live/gif_frame_reader.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vex::capture {

namespace {

std::string gifErrorText(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "GIF error " + std::to_string(code);
}

// Screens often hold few colours: when the frame has at most 256 (255 with
// transparency) they are kept exactly, without reducing them.
bool exactPalette(const std::vector<uint32_t>& rgb, const std::vector<uint8_t>& transparent, bool anyTransparent,
                  QuantizedGifFrame& out) {
  // The transparent pixels need an index of their own: 255 colours plus that one make 256, the
  // most a byte can address.
  const int limit = anyTransparent ? 255 : 256;
  constexpr uint32_t kSlots = 1024;  // open addressing, at most a quarter full
  uint32_t keys[kSlots];
  uint8_t values[kSlots];
  bool used[kSlots] = {};
  std::vector<uint32_t> colours;
  colours.reserve(256);
  // Keys hold 24 bits, so this start value matches no pixel and the first opaque one goes through
  // the table. After that, runs of one colour skip the lookup.
  uint32_t lastKey = 0xffffffffu;
  uint8_t lastIndex = 0;
  for (size_t i = 0; i < rgb.size(); ++i) {
    if (transparent[i]) continue;
    const uint32_t key = rgb[i];
    if (key == lastKey) {
      out.indices[i] = lastIndex;
      continue;
    }
    // The top 10 bits of the 32-bit product pick one of the 1024 slots: key 1 gives 632, key 2
    // gives 241. The probing below ends because free slots remain.
    uint32_t slot = (key * 2654435761u) >> 22;
    while (used[slot] && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (!used[slot]) {
      // The indices are only partly filled at this point, while palette and count are untouched;
      // the caller goes on to reduceColours.
      if (int(colours.size()) >= limit) return false;
      used[slot] = true;
      keys[slot] = key;
      values[slot] = uint8_t(colours.size());
      colours.push_back(key);
    }
    lastKey = key;
    lastIndex = values[slot];
    out.indices[i] = lastIndex;
  }
  // A fully transparent frame still gets one black entry, so its transparent index becomes 1 and
  // its colour count 2.
  if (colours.empty()) colours.push_back(0);
  out.colorCount = int(colours.size());
  out.palette.assign(size_t(out.colorCount) * 3, 0);
  for (size_t k = 0; k < colours.size(); ++k) {
    out.palette[k * 3] = uint8_t(colours[k] >> 16);
    out.palette[k * 3 + 1] = uint8_t(colours[k] >> 8);
    out.palette[k * 3 + 2] = uint8_t(colours[k]);
  }
  return true;
}

}  // namespace

std::optional<QuantizedGifFrame> quantizeGifFrame(const uint8_t* px, int width, int height, int stride) {
  if (!px || width <= 0 || height <= 0 || stride < width * 4) return std::nullopt;
  const size_t count = size_t(width) * size_t(height);
  // Kept per thread from frame to frame: fresh pages cost more than the work.
  thread_local std::vector<uint32_t> rgb;
  thread_local std::vector<uint8_t> transparent;
  rgb.resize(count);
  transparent.resize(count);
  bool anyTransparent = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = px + size_t(y) * size_t(stride);
    const size_t o = size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * 4;
      const uint32_t a = p[3];
      // A GIF pixel is either shown or not, so alpha is cut at the middle: 127 disappears, 128
      // becomes opaque.
      transparent[o + x] = a < 128;
      if (a == 255) {
        rgb[o + x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      } else if (a < 128) {
        // resize keeps the values of the thread's previous frame, so a hidden pixel has to be
        // overwritten too.
        rgb[o + x] = 0;
        anyTransparent = true;
      } else {
        // Undoes the premultiplication with rounding: 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128. The cap catches a channel larger than its alpha, which would spill into the
        // neighbouring one.
        const auto un = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
        rgb[o + x] = (un(p[2]) << 16) | (un(p[1]) << 8) | un(p[0]);
      }
    }
  }
  QuantizedGifFrame out;
  out.width = width;
  out.height = height;
  out.indices.resize(count);
  if (!exactPalette(rgb, transparent, anyTransparent, out)) {
    const ColourReduction reduced =
        reduceColours(rgb, anyTransparent ? transparent : std::vector<uint8_t>{}, anyTransparent ? 255 : 256, out.indices);
    out.palette = reduced.palette;
    out.colorCount = reduced.colourCount;
  }
  // One index past the colours stays for the transparent pixels.
  if (anyTransparent) {
    // With 255 colours this is index 255 and the count becomes 256, which still fits. It runs
    // after either palette path, since exactPalette leaves transparent pixels at index 0.
    out.transparentIndex = out.colorCount;
    ++out.colorCount;
    out.palette.resize(size_t(out.colorCount) * 3, 0);
    for (size_t i = 0; i < count; ++i)
      if (transparent[i]) out.indices[i] = uint8_t(out.transparentIndex);
  }
  return out;
}

// Closes a file that finish never closed. The result is lost and the file stays on disk.
GifFileWriter::~GifFileWriter() {
  if (gif_) {
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }
}

// An existing file is never overwritten: O_EXCL makes the open fail instead. On success giflib
// owns the descriptor; if it cannot take it, the descriptor is closed here.
bool GifFileWriter::create(const std::string& path, std::string* error) {
  if (gif_) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = std::string("cannot create ") + path + ": " + std::strerror(errno);
    return false;
  }
  int code = 0;
  gif_ = EGifOpenFileHandle(fd, &code);
  if (!gif_) {
    ::close(fd);
    if (error) *error = gifErrorText(code);
    return false;
  }
  // Graphics control and application extensions belong to GIF89a, and the version goes out with
  // the screen descriptor, so it is chosen before any frame.
  EGifSetGifVersion(gif_, true);
  return true;
}

// Called by the first addFrame, because the size is unknown until then. No global colour map is
// written, as each frame brings its own, and the loop extension has to come before the first
// image.
bool GifFileWriter::writeHeader(int width, int height) {
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK) return false;
  // Endless loop.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif_, sizeof kNetscape, kNetscape) != GIF_OK ||
      EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK)
    return false;
  width_ = width;
  height_ = height;
  return true;
}

// A frame refused for its arguments or size leaves the file usable. A failed write sets failed_
// for good, since part of a block may already be in the file.
bool GifFileWriter::addFrame(const QuantizedGifFrame& frame, int delayCentiseconds) {
  if (!gif_ || failed_ || delayCentiseconds <= 0 || frame.width <= 0 || frame.height <= 0 ||
      frame.width > 65535 || frame.height > 65535 || frame.colorCount <= 0 || frame.colorCount > 256 ||
      frame.indices.size() != size_t(frame.width) * size_t(frame.height))
    return false;
  if (frames_ == 0) {
    if (!writeHeader(frame.width, frame.height)) {
      failed_ = true;
      return false;
    }
  } else if (frame.width != width_ || frame.height != height_) {
    return false;
  }
  GraphicsControlBlock gcb{};
  // Each frame covers the whole canvas; transparent corners show the
  // background, not the previous frame.
  gcb.DisposalMode = frame.transparentIndex >= 0 ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  // The file stores the delay in 16 bits, so 70000 is written as 65535.
  gcb.DelayTime = std::min(delayCentiseconds, 65535);
  gcb.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t extensionLength = EGifGCBToExtension(&gcb, extension);
  // The colour map's size is a power of two; unused entries stay black.
  const int bits = std::max(1, GifBitSize(frame.colorCount));
  // Five colours take 3 bits and so 8 entries; a single colour still gets 2.
  std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
  for (int i = 0; i < frame.colorCount; ++i)
    colours[i] = {frame.palette[i * 3], frame.palette[i * 3 + 1], frame.palette[i * 3 + 2]};
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  // The control extension applies to the image that follows it, so it goes before the descriptor.
  bool ok = map && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(extensionLength), extension) == GIF_OK &&
            EGifPutImageDesc(gif_, 0, 0, frame.width, frame.height, false, map) == GIF_OK;
  // The data only decodes with the code size the descriptor announced, which is at least 2 even
  // for a 1-bit map. On a mismatch the rows are compressed again from the indices.
  if (ok && !frame.compressed.empty() && frame.compressedCodeSize == std::max(2, bits)) {
    // Compressed beforehand (on another thread): the image descriptor wrote
    // the code size, the data sub-blocks follow as they are.
    const uint8_t* data = frame.compressed.data();
    size_t at = 0;
    // Each block is a length byte followed by that many bytes: 300 bytes of data lie as 255 and
    // 45, so `at` goes 0, 256, 302. A zero length or a block running past the end fails before it
    // is written.
    for (bool first = true; ok && at < frame.compressed.size(); first = false) {
      const uint8_t* block = data + at;
      at += size_t(block[0]) + 1;
      if (block[0] == 0 || at > frame.compressed.size()) {
        ok = false;
        break;
      }
      ok = (first ? EGifPutCode(gif_, frame.compressedCodeSize, block) : EGifPutCodeNext(gif_, block)) == GIF_OK;
    }
    // Writes the empty block that ends the image data; without it giflib would refuse the next
    // image descriptor.
    ok = ok && EGifPutCodeNext(gif_, nullptr) == GIF_OK;
  } else {
    for (int y = 0; ok && y < frame.height; ++y)
      ok = EGifPutLine(gif_, const_cast<GifPixelType*>(frame.indices.data() + size_t(y) * size_t(frame.width)),
                       frame.width) == GIF_OK;
  }
  if (map) GifFreeMapObject(map);
  if (!ok) {
    failed_ = true;
    return false;
  }
  ++frames_;
  return true;
}

// Closes the file even after a failed write. The handle is dropped whatever the result, so a
// second call returns false and the destructor has nothing left to close.
bool GifFileWriter::finish() {
  if (!gif_) return false;
  int error = 0;
  const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
  gif_ = nullptr;
  return closed && !failed_ && frames_ > 0;
}

std::optional<DecodedGif> decodeGifFile(const std::string& path, std::string* error) {
  GifFrameReader reader;
  if (!reader.open(path, error)) return std::nullopt;
  DecodedGif out;
  out.width = reader.width();
  out.height = reader.height();
  // One frame serves every read and is copied into the list, so all decoded frames are in memory
  // together.
  DecodedGifFrame frame;
  while (reader.next(frame.bgra, frame.delayCentiseconds)) out.frames.push_back(frame);
  // next returns false both at the end and on damage, and failed() tells them apart. Damage
  // discards the frames already decoded.
  if (reader.failed() || out.frames.empty()) {
    if (error) *error = reader.failed() ? "damaged GIF file" : "no frame in the GIF file";
    return std::nullopt;
  }
  out.loopCount = reader.loopCount();
  return out;
}

}  // namespace vex::capture
