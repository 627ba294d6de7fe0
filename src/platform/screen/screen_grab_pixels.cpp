#include "platform/screen/screen_grab_pixels.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vex::platform {
namespace {

struct Channel {
  int shift = 0;
  uint32_t max = 0;  // the mask shifted down
};

Channel channelOf(uint32_t mask) {
  if (mask == 0) return {};
  int shift = std::countr_zero(mask);
  return {shift, mask >> shift};
}

uint32_t to8Bit(uint32_t pixel, const Channel& channel) {
  uint32_t value = (pixel >> channel.shift) & channel.max;
  if (channel.max == 255) return value;
  return uint32_t((uint64_t(value) * 255 + channel.max / 2) / channel.max);
}

uint32_t readPixel(const uint8_t* p, int bytes, bool msbFirst) {
  uint32_t v = 0;
  if (msbFirst) {
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  } else {
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

// A screen's worth of pixels is far larger than the caches: streaming stores
// write the new image without first reading its lines in, which is what makes
// this pass about as fast as a plain memcpy.
void orOpaqueRow(const uint32_t* __restrict in, uint32_t* __restrict out, int width, bool stream) {
  int x = 0;
#if defined(__SSE2__)
  while (stream && x < width && (reinterpret_cast<uintptr_t>(out + x) & 15u)) {
    out[x] = in[x] | 0xff000000u;
    ++x;
  }
  const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
  for (; stream && x + 4 <= width; x += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(v, opaque));
  }
#endif
  for (; x < width; ++x) out[x] = in[x] | 0xff000000u;
}

bool isHostOrderArgb(const ZPixmapLayout& l) {
  constexpr bool hostIsLittle = std::endian::native == std::endian::little;
  return l.bitsPerPixel == 32 && l.msbFirst != hostIsLittle && l.redMask == 0xff0000 &&
         l.greenMask == 0x00ff00 && l.blueMask == 0x0000ff;
}

}  // namespace

void makeOpaqueInPlace(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] |= 0xff000000u;
}

bool zpixmapLayoutIsSupported(const ZPixmapLayout& l) {
  bool bppOk = l.bitsPerPixel == 8 || l.bitsPerPixel == 16 || l.bitsPerPixel == 24 || l.bitsPerPixel == 32;
  return bppOk && l.redMask && l.greenMask && l.blueMask && l.depth > 0 && l.depth <= l.bitsPerPixel;
}

void convertZPixmapRows(const uint8_t* source, long sourceStride, const ZPixmapLayout& layout,
                        uint8_t* destination, long destinationStride, int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (isHostOrderArgb(layout)) {
    if (layout.depth == 32) {
      for (int y = 0; y < height; ++y)
        std::memcpy(destination + y * destinationStride, source + y * sourceStride, size_t(width) * 4);
      return;
    }
    // The common case: a plain copy with the padding byte forced to 0xff.
    // Kept simple enough for the compiler to vectorise.
    // Small grabs are read again at once (painted, cut out): keep them in cache.
    const bool stream = size_t(width) * size_t(height) * 4 >= (size_t(4) << 20);
    for (int y = 0; y < height; ++y) {
      const uint32_t* __restrict in = reinterpret_cast<const uint32_t*>(source + y * sourceStride);
      uint32_t* __restrict out = reinterpret_cast<uint32_t*>(destination + y * destinationStride);
      orOpaqueRow(in, out, width, stream);
    }
#if defined(__SSE2__)
    if (stream) _mm_sfence();  // streaming stores are visible to every reader from here on
#endif
    return;
  }
  const Channel r = channelOf(layout.redMask), g = channelOf(layout.greenMask), b = channelOf(layout.blueMask);
  const int bytes = layout.bitsPerPixel / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source + y * sourceStride;
    uint32_t* out = reinterpret_cast<uint32_t*>(destination + y * destinationStride);
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = readPixel(in + x * bytes, bytes, layout.msbFirst);
      out[x] = 0xff000000u | (to8Bit(pixel, r) << 16) | (to8Bit(pixel, g) << 8) | to8Bit(pixel, b);
    }
  }
}

}  // namespace vex::platform
