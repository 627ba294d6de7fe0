#include "platform/screen/screen_grab_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace screen_grab_pixels_test {

using namespace vex::platform;

namespace {

struct PixelCase {
  const char* name;
  ZPixmapLayout layout;
  std::vector<uint8_t> bytes;  // one pixel as the server sends it
  uint32_t expected;           // 0xAARRGGBB
};

TEST(ZPixmapConversion, EveryLayoutLandsAsPremultipliedArgb) {
  const PixelCase cases[] = {
      // Depth 24 in 32 bits: the padding byte is garbage and must become 0xff.
      {"depth24 lsb", {24, 32, false, 0xff0000, 0xff00, 0xff}, {0x33, 0x22, 0x11, 0x00}, 0xff112233},
      {"depth24 lsb padding set", {24, 32, false, 0xff0000, 0xff00, 0xff}, {0x33, 0x22, 0x11, 0x7e}, 0xff112233},
      // An ARGB root keeps its (premultiplied) alpha.
      {"depth32 lsb", {32, 32, false, 0xff0000, 0xff00, 0xff}, {0x10, 0x20, 0x30, 0x80}, 0x80302010},
      {"depth24 msb", {24, 32, true, 0xff0000, 0xff00, 0xff}, {0x00, 0x11, 0x22, 0x33}, 0xff112233},
      {"depth24 bgr masks", {24, 32, false, 0xff, 0xff00, 0xff0000}, {0x33, 0x22, 0x11, 0x00}, 0xff332211},
      {"depth24 in 24 bits", {24, 24, false, 0xff0000, 0xff00, 0xff}, {0x03, 0x02, 0x01}, 0xff010203},
      // 5-6-5: full-scale channels stay full scale.
      {"depth16 565 white", {16, 16, false, 0xf800, 0x07e0, 0x001f}, {0xff, 0xff}, 0xffffffff},
      {"depth16 565 red", {16, 16, false, 0xf800, 0x07e0, 0x001f}, {0x00, 0xf8}, 0xffff0000},
      {"depth16 565 mid green", {16, 16, false, 0xf800, 0x07e0, 0x001f}, {0x00, 0x04}, 0xff008200},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(zpixmapLayoutIsSupported(c.layout));
    // Two rows of three pixels with a padded source stride.
    const int bpp = c.layout.bitsPerPixel / 8;
    const long stride = 3 * bpp + 4;
    std::vector<uint8_t> source(size_t(stride) * 2, 0xee);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) std::memcpy(&source[y * stride + x * bpp], c.bytes.data(), bpp);
    std::vector<uint32_t> out(8, 0xdeadbeef);  // stride of 4 pixels
    convertZPixmapRows(source.data(), stride, c.layout, reinterpret_cast<uint8_t*>(out.data()), 16, 3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(out[y * 4 + x], c.expected) << x << "," << y;
    EXPECT_EQ(out[3], 0xdeadbeefu);  // nothing written past the row
  }
}

// Screen-sized grabs take the streaming path; rows that start off a 16-byte
// boundary and end in a partial group must still come out whole.
TEST(ZPixmapConversion, LargeGrabsConvertEveryPixel) {
  const int width = 1101, height = 1000;  // over 4 MiB, odd width
  const long sourceStride = long(width) * 4 + 8;
  std::vector<uint8_t> source(size_t(sourceStride) * height);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 2654435761u >> 24);
  const long destinationStride = long(width) * 4 + 4;  // every other row misaligned
  std::vector<uint8_t> destination(size_t(destinationStride) * height + 4, 0);
  uint8_t* out = destination.data() + 4;
  convertZPixmapRows(source.data(), sourceStride, ZPixmapLayout{}, out, destinationStride, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t in, got;
      std::memcpy(&in, &source[size_t(y) * sourceStride + x * 4], 4);
      std::memcpy(&got, out + size_t(y) * destinationStride + x * 4, 4);
      ASSERT_EQ(got, in | 0xff000000u) << x << "," << y;
    }
  }
}

TEST(ZPixmapConversion, RefusesLayoutsItCannotRead) {
  EXPECT_FALSE(zpixmapLayoutIsSupported({24, 12, false, 0xff0000, 0xff00, 0xff}));
  EXPECT_FALSE(zpixmapLayoutIsSupported({24, 32, false, 0, 0xff00, 0xff}));
  EXPECT_FALSE(zpixmapLayoutIsSupported({32, 24, false, 0xff0000, 0xff00, 0xff}));
}

}  // namespace

}  // namespace screen_grab_pixels_test
