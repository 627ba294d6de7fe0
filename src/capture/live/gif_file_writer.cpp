#include "capture/live/gif_file_writer.h"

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
// transparency) they are kept exactly, without the median cut.
bool exactPalette(const std::vector<uint8_t>& r, const std::vector<uint8_t>& g, const std::vector<uint8_t>& b,
                  const std::vector<uint8_t>& transparent, bool anyTransparent, QuantizedGifFrame& out) {
  const int limit = anyTransparent ? 255 : 256;
  constexpr uint32_t kSlots = 1024;  // open addressing, at most a quarter full
  uint32_t keys[kSlots];
  uint8_t values[kSlots];
  bool used[kSlots] = {};
  std::vector<uint32_t> colours;
  colours.reserve(256);
  uint32_t lastKey = 0xffffffffu;
  uint8_t lastIndex = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    if (transparent[i]) continue;
    const uint32_t key = (uint32_t(r[i]) << 16) | (uint32_t(g[i]) << 8) | b[i];
    if (key == lastKey) {
      out.indices[i] = lastIndex;
      continue;
    }
    uint32_t slot = (key * 2654435761u) >> 22;
    while (used[slot] && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (!used[slot]) {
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
  if (colours.empty()) colours.push_back(0);
  out.colorCount = int(colours.size());
  if (anyTransparent) {
    out.transparentIndex = out.colorCount;
    ++out.colorCount;
    for (size_t i = 0; i < r.size(); ++i)
      if (transparent[i]) out.indices[i] = uint8_t(out.transparentIndex);
  }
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
  std::vector<uint8_t> r(count), g(count), b(count);
  std::vector<uint8_t> transparent(count, 0);
  bool anyTransparent = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = px + size_t(y) * size_t(stride);
    const size_t o = size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * 4;
      const uint8_t a = p[3];
      if (a == 255) {
        b[o + x] = p[0];
        g[o + x] = p[1];
        r[o + x] = p[2];
      } else if (a < 128) {
        transparent[o + x] = 1;
        anyTransparent = true;
      } else {
        b[o + x] = uint8_t(std::min(255, (p[0] * 255 + a / 2) / a));
        g[o + x] = uint8_t(std::min(255, (p[1] * 255 + a / 2) / a));
        r[o + x] = uint8_t(std::min(255, (p[2] * 255 + a / 2) / a));
      }
    }
  }
  QuantizedGifFrame out;
  out.width = width;
  out.height = height;
  out.indices.resize(count);
  if (exactPalette(r, g, b, transparent, anyTransparent, out)) return out;
  GifColorType map[256];
  std::memset(map, 0, sizeof map);
  // One index stays free for the transparent pixels.
  int colours = anyTransparent ? 255 : 256;
  if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colours, r.data(), g.data(), b.data(),
                        out.indices.data(), map) != GIF_OK)
    return std::nullopt;
  colours = std::clamp(colours, 1, anyTransparent ? 255 : 256);
  // giflib's median cut works on 5 bits a channel (white comes out as 248):
  // each entry becomes the mean of the pixels mapped to it, so flat colours
  // keep their exact value.
  {
    std::vector<uint64_t> sums(size_t(colours) * 3, 0), counts(size_t(colours), 0);
    for (size_t i = 0; i < count; ++i) {
      if (transparent[i]) continue;
      const uint8_t k = out.indices[i];
      if (k >= colours) continue;
      sums[k * 3] += r[i];
      sums[k * 3 + 1] += g[i];
      sums[k * 3 + 2] += b[i];
      ++counts[k];
    }
    for (int k = 0; k < colours; ++k) {
      if (!counts[k]) continue;
      const uint64_t n = counts[k];
      map[k].Red = uint8_t((sums[k * 3] + n / 2) / n);
      map[k].Green = uint8_t((sums[k * 3 + 1] + n / 2) / n);
      map[k].Blue = uint8_t((sums[k * 3 + 2] + n / 2) / n);
    }
  }
  out.colorCount = colours;
  if (anyTransparent) {
    out.transparentIndex = colours;
    out.colorCount = colours + 1;
    for (size_t i = 0; i < count; ++i)
      if (transparent[i]) out.indices[i] = uint8_t(out.transparentIndex);
  }
  out.palette.resize(size_t(out.colorCount) * 3);
  for (int i = 0; i < out.colorCount; ++i) {
    out.palette[i * 3] = map[i].Red;
    out.palette[i * 3 + 1] = map[i].Green;
    out.palette[i * 3 + 2] = map[i].Blue;
  }
  return out;
}

GifFileWriter::~GifFileWriter() {
  if (gif_) {
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }
}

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
  EGifSetGifVersion(gif_, true);
  return true;
}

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
  gcb.DelayTime = std::min(delayCentiseconds, 65535);
  gcb.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t extensionLength = EGifGCBToExtension(&gcb, extension);
  // The colour map's size is a power of two; unused entries stay black.
  const int bits = std::max(1, GifBitSize(frame.colorCount));
  std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
  for (int i = 0; i < frame.colorCount; ++i)
    colours[i] = {frame.palette[i * 3], frame.palette[i * 3 + 1], frame.palette[i * 3 + 2]};
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  bool ok = map && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(extensionLength), extension) == GIF_OK &&
            EGifPutImageDesc(gif_, 0, 0, frame.width, frame.height, false, map) == GIF_OK;
  for (int y = 0; ok && y < frame.height; ++y)
    ok = EGifPutLine(gif_, const_cast<GifPixelType*>(frame.indices.data() + size_t(y) * size_t(frame.width)),
                     frame.width) == GIF_OK;
  if (map) GifFreeMapObject(map);
  if (!ok) {
    failed_ = true;
    return false;
  }
  ++frames_;
  return true;
}

bool GifFileWriter::finish() {
  if (!gif_) return false;
  int error = 0;
  const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
  gif_ = nullptr;
  return closed && !failed_ && frames_ > 0;
}

std::optional<DecodedGif> decodeGifFile(const std::string& path, std::string* error) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) {
    if (error) *error = gifErrorText(code);
    return std::nullopt;
  }
  struct Closer {
    GifFileType* g;
    ~Closer() {
      int e = 0;
      DGifCloseFile(g, &e);
    }
  } closer{gif};
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount <= 0 || gif->SWidth <= 0 || gif->SHeight <= 0) {
    if (error) *error = gifErrorText(gif->Error);
    return std::nullopt;
  }
  DecodedGif out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  const size_t canvasBytes = size_t(out.width) * size_t(out.height) * 4;
  std::vector<uint8_t> canvas(canvasBytes, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& sub = image.ExtensionBlocks[e + 1];
        if (sub.ByteCount >= 3 && sub.Bytes[0] == 1) out.loopCount = sub.Bytes[1] | (sub.Bytes[2] << 8);
      }
    }
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (!map) return std::nullopt;
    const GifImageDesc& d = image.ImageDesc;
    std::vector<uint8_t> before;
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) before = canvas;
    for (int y = 0; y < d.Height; ++y) {
      const int cy = d.Top + y;
      if (cy < 0 || cy >= out.height) continue;
      for (int x = 0; x < d.Width; ++x) {
        const int cx = d.Left + x;
        if (cx < 0 || cx >= out.width) continue;
        const int index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        uint8_t* p = canvas.data() + (size_t(cy) * size_t(out.width) + size_t(cx)) * 4;
        p[0] = map->Colors[index].Blue;
        p[1] = map->Colors[index].Green;
        p[2] = map->Colors[index].Red;
        p[3] = 255;
      }
    }
    out.frames.push_back({canvas, gcb.DelayTime});
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(0, d.Top); y < std::min(out.height, d.Top + d.Height); ++y)
        for (int x = std::max(0, d.Left); x < std::min(out.width, d.Left + d.Width); ++x)
          std::memset(canvas.data() + (size_t(y) * size_t(out.width) + size_t(x)) * 4, 0, 4);
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = std::move(before);
    }
  }
  return out;
}

}  // namespace vex::capture
