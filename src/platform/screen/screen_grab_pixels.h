#pragma once
// Turning the rows of an X ZPixmap into 8-bit premultiplied ARGB pixels
// (QImage::Format_ARGB32_Premultiplied): one pass that copies the pixels out of
// the server's buffer, makes depth-24 pixels opaque (their padding byte is
// undefined) and lands them in the 8-bit sRGB layout every capture uses.

#include <cstddef>
#include <cstdint>

namespace vex::platform {

struct ZPixmapLayout {
  int depth = 24;
  int bitsPerPixel = 32;
  bool msbFirst = false;  // image byte order of the server
  uint32_t redMask = 0xff0000;
  uint32_t greenMask = 0x00ff00;
  uint32_t blueMask = 0x0000ff;
};

// True when convertZPixmapRows can read the layout (8, 16, 24 or 32 bits per
// pixel with non-empty channel masks).
bool zpixmapLayoutIsSupported(const ZPixmapLayout& layout);

// Converts width x height pixels; strides are in bytes. Depth-32 pixels in the
// host's ARGB order keep their alpha byte (already premultiplied); every other
// layout comes out opaque.
void convertZPixmapRows(const uint8_t* source, long sourceStride, const ZPixmapLayout& layout,
                        uint8_t* destination, long destinationStride, int width, int height);

// Sets the alpha byte of host-order ARGB pixels to 0xff in place (the padding
// byte of depth-24 pixels is undefined).
void makeOpaqueInPlace(uint32_t* pixels, size_t count);

}  // namespace vex::platform
