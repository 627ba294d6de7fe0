// Damaged or replaced recordings: the readers never allocate past what a
// recording can hold, and the frames composed in order and the frames
// decoded alone give the same pixels (or both fail) for non-conforming data.
// The files are written byte by byte, so each shows one fault.

#include "capture/live/gif_frame_reader.h"
#include "capture/live/gif_readers_side_by_side.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace vex::capture {

namespace gif_hostile_input_test {
namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, int v) {
  b.push_back(uint8_t(v & 0xff));
  b.push_back(uint8_t((v >> 8) & 0xff));
}

// LZW codes, each with the width it is written at, packed from the low bit.
Bytes packCodes(const std::vector<std::pair<int, int>>& codes) {
  Bytes out;
  uint32_t bits = 0;
  int held = 0;
  for (const auto& [code, width] : codes) {
    bits |= uint32_t(code) << held;
    held += width;
    while (held >= 8) {
      out.push_back(uint8_t(bits & 0xff));
      bits >>= 8;
      held -= 8;
    }
  }
  if (held > 0) out.push_back(uint8_t(bits & 0xff));
  return out;
}

struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  int minCodeSize = 2;
  Bytes data;  // the packed codes
  int transparent = -1;
};

// A GIF89a with a global palette of `paletteRgb.size() / 3` colours (a power
// of two) and the frames given.
Bytes gifFile(int W, int H, const Bytes& paletteRgb, const std::vector<Frame>& frames) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  put16(b, W);
  put16(b, H);
  int sizeBits = 0;
  while ((2 << sizeBits) < int(paletteRgb.size() / 3)) ++sizeBits;
  b.push_back(uint8_t(paletteRgb.empty() ? 0 : 0x80 | sizeBits));
  b.push_back(0);
  b.push_back(0);
  b.insert(b.end(), paletteRgb.begin(), paletteRgb.end());
  for (const Frame& f : frames) {
    b.insert(b.end(), {0x21, 0xF9, 0x04, uint8_t(f.transparent >= 0 ? 1 : 0), 10, 0,
                       uint8_t(f.transparent >= 0 ? f.transparent : 0), 0});
    b.push_back(0x2C);
    put16(b, f.left);
    put16(b, f.top);
    put16(b, f.width);
    put16(b, f.height);
    b.push_back(0);
    b.push_back(uint8_t(f.minCodeSize));
    for (size_t at = 0; at < f.data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, f.data.size() - at);
      b.push_back(uint8_t(n));
      b.insert(b.end(), f.data.begin() + long(at), f.data.begin() + long(at + n));
    }
    b.push_back(0);
  }
  b.push_back(0x3B);
  return b;
}

std::string writeFile(const QTemporaryDir& dir, const char* name, const Bytes& bytes) {
  const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  return path.toStdString();
}

const Bytes kRedBlue = {255, 0, 0, 0, 0, 255};
const Bytes kFourColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

uint32_t pixelAt(const std::vector<uint8_t>& bgra, size_t i) {
  return uint32_t(bgra[i * 4]) | uint32_t(bgra[i * 4 + 1]) << 8 | uint32_t(bgra[i * 4 + 2]) << 16 |
         uint32_t(bgra[i * 4 + 3]) << 24;
}

// Headers that claim more than a recording can hold are refused before
// anything is allocated for them; a frame larger than its canvas is damaged.
TEST(GifHostileInput, HeadersThatClaimTooMuchAreRefused) {
  QTemporaryDir dir;
  // 31 bytes: a 1 x 1 canvas whose only frame claims 55988 x 24939 pixels.
  const Bytes hugeFrame = gifFile(1, 1, kRedBlue, {{0, 0, 55988, 24939, 2, {}, -1}});
  Bytes thirtyOne(hugeFrame.begin(), hugeFrame.begin() + 19);  // header, screen, palette
  thirtyOne.insert(thirtyOne.end(), {0x2C, 0, 0, 0, 0, 0xB4, 0xDA, 0x6B, 0x61, 0, 2, 0});
  ASSERT_EQ(thirtyOne.size(), 31u);
  const std::string frame = writeFile(dir, "huge-frame.gif", thirtyOne);
  {
    GifRawFrameReader stored;
    ASSERT_TRUE(stored.open(frame));
    RawGifFrame raw;
    EXPECT_FALSE(stored.next(raw));
    EXPECT_TRUE(stored.failed());
    GifFrameReader composed;
    ASSERT_TRUE(composed.open(frame));
    std::vector<uint8_t> canvas;
    int delay = 0;
    EXPECT_FALSE(composed.next(canvas, delay));
    EXPECT_TRUE(composed.failed());
    EXPECT_EQ(surveyGifFrames(frame).frames, -1);
  }
  // A frame wider than its canvas, with valid data for every pixel it claims,
  // is refused by the frame decoder too.
  {
    RawGifFrame raw;
    raw.left = -2;
    raw.width = 8;
    raw.height = 1;
    raw.minCodeSize = 2;
    raw.data = packCodes({{4, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {5, 4}});
    raw.palette = kFourColours;
    raw.colours = 4;
    std::vector<uint8_t> bgra;
    EXPECT_TRUE(decodeStandAloneGifFrame(raw, 8, 1, bgra));
    EXPECT_FALSE(decodeStandAloneGifFrame(raw, 4, 4, bgra));
    EXPECT_FALSE(decodeStandAloneGifFrame(raw, 8, 4194305, bgra));  // a canvas past 2^25 pixels
  }
  // Canvases past 2^25 pixels (the largest recording) are refused at open,
  // with a message; 2^25 itself opens.
  const struct {
    int width, height;
    bool opens;
  } screens[] = {{5793, 5793, false}, {65535, 65535, false}, {8193, 4096, false}, {8192, 4096, true}, {1, 1, true}};
  for (const auto& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    const std::string path = writeFile(dir, "screen.gif", gifFile(s.width, s.height, kRedBlue, {}));
    GifRawFrameReader stored;
    EXPECT_EQ(stored.open(path), s.opens);
    if (s.width == 65535) continue;  // the composing reader is only tried where a wrong answer stays small
    GifFrameReader composed;
    std::string error;
    EXPECT_EQ(composed.open(path, &error), s.opens);
    EXPECT_EQ(error.empty(), s.opens) << error;
  }
}

struct DifferentialCase {
  const char* name;
  int width, height;
  Bytes palette;
  std::vector<Frame> frames;
  // The last frame as composed, or empty when the file is damaged there.
  std::vector<uint32_t> lastFrame;
};

// What both readers make of a file: every frame composed in order, and every
// frame that stands alone decoded on its own, must agree pixel for pixel and
// fail at the same frame.
TEST(GifHostileInput, BothDecodePathsAgreeOnNonConformingData) {
  constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu, kBlack = 0xff000000u, kNone = 0;
  const std::vector<DifferentialCase> cases = {
      {"a code past the table", 3, 1, kFourColours,
       {{0, 0, 3, 1, 2, packCodes({{4, 3}, {0, 3}, {7, 3}, {5, 3}}), -1}}, {}},
      {"a first code that is not a colour", 2, 1, kFourColours,
       {{0, 0, 2, 1, 2, packCodes({{4, 3}, {6, 3}, {0, 3}, {5, 3}}), -1}}, {}},
      {"minimum code size 1: codes widen after the first one", 4, 1, kRedBlue,
       {{0, 0, 4, 1, 1, packCodes({{2, 2}, {0, 2}, {1, 3}, {4, 3}, {3, 3}}), -1}}, {kRed, kBlue, kRed, kBlue}},
      {"minimum code size 1 without a clear code", 3, 1, kRedBlue,
       {{0, 0, 3, 1, 1, packCodes({{1, 2}, {1, 3}, {0, 3}, {3, 3}}), -1}}, {kBlue, kBlue, kRed}},
      {"an index past a 2-colour palette, over an earlier frame", 2, 1, kRedBlue,
       {{0, 0, 2, 1, 2, packCodes({{4, 3}, {0, 3}, {0, 3}, {5, 3}}), -1},
        {0, 0, 2, 1, 2, packCodes({{4, 3}, {3, 3}, {1, 3}, {5, 3}}), -1}},
       {kBlack, kBlue}},
      {"an index past the palette that is the transparent one", 2, 1, kRedBlue,
       {{0, 0, 2, 1, 2, packCodes({{4, 3}, {3, 3}, {1, 3}, {5, 3}}), 3}}, {kNone, kBlue}},
      {"too few codes for the frame", 4, 1, kFourColours,
       {{0, 0, 4, 1, 2, packCodes({{4, 3}, {1, 3}, {5, 3}}), -1}}, {}},
      {"minimum code size 9", 2, 1, kFourColours, {{0, 0, 2, 1, 9, Bytes{0, 0, 0, 0}, -1}}, {}},
      {"a frame partly off the canvas", 2, 2, kFourColours,
       {{1, 1, 2, 1, 2, packCodes({{4, 3}, {1, 3}, {2, 3}, {5, 3}}), -1}}, {kNone, kNone, kNone, 0xff00ff00u}},
  };
  QTemporaryDir dir;
  for (const DifferentialCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on its own: a failed assertion ends only that case.
    [&] {
      const std::string path = writeFile(dir, "case.gif", gifFile(c.width, c.height, c.palette, c.frames));
      const GifReadSideBySide read = readSideBySide(path, c.width, c.height);
      ASSERT_TRUE(read.opened);
      if (c.lastFrame.empty()) {
        EXPECT_TRUE(read.composedFailed);
        return;
      }
      EXPECT_FALSE(read.composedFailed);
      EXPECT_EQ(size_t(read.frames), c.frames.size());
      ASSERT_EQ(read.canvas.size(), c.lastFrame.size() * 4);
      for (size_t i = 0; i < c.lastFrame.size(); ++i)
        EXPECT_EQ(pixelAt(read.canvas, i), c.lastFrame[i]) << "pixel " << i;
    }();
  }
}

}  // namespace
}  // namespace gif_hostile_input_test

}  // namespace vex::capture
