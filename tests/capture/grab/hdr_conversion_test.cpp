/*
 * Checks how half-float screenshots are recognised, measured, tone-mapped to standard range and
 * written to OpenEXR. Test images come from a fill function evaluated per pixel and tagged linear
 * sRGB; most calls then pair them with a headroom number, where 0 stands for none stored. The
 * conversion tests read raw 16-bit or 8-bit channels back and compare them with values worked out
 * by hand. The OpenEXR tests write into a temporary folder of their own, read the file back
 * through the OpenEXR library and also look at what is left in the folder.
 */
#include "capture/grab/hdr_image.h"

#include <ImfHeader.h>
#include <ImfFloatAttribute.h>
#include <ImfRgbaFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hdr_conversion_test {

using namespace vex::capture;

namespace {

const QColorSpace kLinear(QColorSpace::SRgbLinear);
const QColorSpace kSRGB(QColorSpace::SRgb);

// A half-float image in linear sRGB whose pixel (x, y) is fill(x, y) (straight RGBA).
template <typename Fill>
QImage linearImage(int w, int h, Fill fill, QImage::Format format = QImage::Format_RGBA16FPx4) {
  // Filled as 32-bit floats so that fill can return plain numbers; the half-float rounding happens
  // in the conversion below.
  QImage image(w, h, QImage::Format_RGBA32FPx4);
  for (int y = 0; y < h; ++y) {
    float* line = reinterpret_cast<float*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      std::array<float, 4> p = fill(x, y);
      for (int k = 0; k < 4; ++k) line[x * 4 + k] = p[k];
    }
  }
  // A premultiplied target format multiplies colour by alpha here. Setting the colour space
  // afterwards only labels the pixels and does not change their values.
  image = image.convertToFormat(format);
  image.setColorSpace(kLinear);
  return image;
}

// The format and tag make this an HDR image even when value is below 1, which the 0.8 case of the
// headroom test uses.
QImage greyHDR(int w, int h, float value) {
  return linearImage(w, h, [value](int, int) { return std::array<float, 4>{value, value, value, 1}; });
}

TEST(HDRImage, HDRMeansFloatPixelsInLinearSRGB) {
  struct Case {
    const char* name;
    QImage::Format format;
    QColorSpace space;
    bool hdr;
  } cases[] = {
      {"half float linear", QImage::Format_RGBA16FPx4, kLinear, true},
      {"half float premultiplied linear", QImage::Format_RGBA16FPx4_Premultiplied, kLinear, true},
      {"full float linear", QImage::Format_RGBA32FPx4_Premultiplied, kLinear, true},
      {"half float sRGB", QImage::Format_RGBA16FPx4, kSRGB, false},
      {"half float untagged", QImage::Format_RGBA16FPx4, QColorSpace(), false},
      {"16-bit integer linear", QImage::Format_RGBA64, kLinear, false},
      {"8-bit linear", QImage::Format_ARGB32_Premultiplied, kLinear, false},
  };
  // Float pixels and the linear tag are both required: the table breaks one condition at a time.
  // The pixels are never filled in, so the answer may depend only on format and colour space.
  for (const Case& c : cases) {
    QImage image(4, 4, c.format);
    image.setColorSpace(c.space);
    EXPECT_EQ(imageIsHDR(image), c.hdr) << c.name;
  }
  EXPECT_FALSE(imageIsHDR(QImage()));
}

TEST(HDRImage, ContentHeadroomIsStoredOrMeasured) {
  // Just one pixel of the 64 holds the 2.5 peak, so a measurement that skipped pixels would report
  // 0.4.
  QImage bright = linearImage(8, 8, [](int x, int y) {
    float v = (x == 3 && y == 5) ? 2.5f : 0.4f;
    return std::array<float, 4>{v, 0.1f, 0.1f, 1};
  });
  // The expected 0.7 sits in the same pixel as the infinity. Only the bad component may be
  // dropped, because dropping the whole pixel would leave 0.3 as the maximum.
  QImage withOddValues = linearImage(2, 1, [](int x, int) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    return x ? std::array<float, 4>{nan, 0.3f, 0.2f, 1} : std::array<float, 4>{INFINITY, 0.7f, 0.1f, 1};
  });
  QImage sdrRange = greyHDR(4, 4, 0.8f);
  QImage eightBit(4, 4, QImage::Format_ARGB32_Premultiplied);
  eightBit.fill(Qt::white);
  struct Case {
    const char* name;
    ImageWithHeadroom image;
    double headroom;
  } cases[] = {
      {"stored above 1 wins", {bright, 3.0}, 3.0},
      {"measured when untagged", {bright, 0}, 2.5},
      {"stored 1 beats dim content", {sdrRange, 1.0}, 1.0},
      {"measured beats a small stored value", {sdrRange, 0.5}, 0.8},
      {"non-finite components are ignored", {withOddValues, 0}, 0.7},
      {"8-bit image has no float content", {eightBit, 0}, 0},
      {"no image", {QImage(), 4}, 0},
  };
  // The tolerance covers half-float rounding: 0.8 has no exact half value, while 2.5 has.
  for (const Case& c : cases) EXPECT_NEAR(imageContentHeadroom(c.image), c.headroom, 2e-3) << c.name;

  EXPECT_EQ(copyImageWithContentHeadroom(bright, 2.0).contentHeadroom, 2.0);
  // A headroom of 1.5 already carried by the image survives the 1.0 passed in. On the next line
  // NaN counts as no headroom and stores 0.
  EXPECT_EQ(copyImageWithContentHeadroom({bright, 1.5}, 1.0).contentHeadroom, 1.5);
  EXPECT_EQ(copyImageWithContentHeadroom(bright, std::nan("")).contentHeadroom, 0);
  EXPECT_TRUE(copyImageWithContentHeadroom(QImage(), 3).isNull());
}

TEST(HDRImage, SharedToneMapKeepsOrientationAndCompressesHighlights) {
  // Rows brighten from top to bottom, up to 4x SDR white; wide enough that the
  // first stripe runs in parallel and the short last one serially.
  const int w = 4200, h = 260;
  // Row y holds 4y/259, so row 0 is black and row 259 is exactly 4, the same as the headroom
  // passed below.
  QImage image = linearImage(w, h, [](int, int y) {
    float v = 4.0f * float(y) / (h - 1);
    return std::array<float, 4>{v, v, v, 1};
  });
  QImage sdr = toneMapWithSharedCurve({image, 4.0});
  ASSERT_EQ(sdr.size(), image.size());
  EXPECT_EQ(sdr.format(), QImage::Format_RGBA64_Premultiplied);
  EXPECT_EQ(sdr.colorSpace(), kSRGB);
  auto red = [&](int x, int y) { return reinterpret_cast<const uint16_t*>(sdr.constScanLine(y))[x * 4]; };
  EXPECT_EQ(red(0, 0), 0);
  // Neighbouring rows may round to the same value, hence GE and not GT; a vertical flip would make
  // the values fall and fail. Comparing the first and last column catches a row that was only
  // partly converted.
  for (int y = 1; y < h; ++y) {
    ASSERT_GE(red(0, y), red(0, y - 1)) << y;
    ASSERT_EQ(red(w - 1, y), red(0, y)) << y;
  }
  // The brightest row is the anchor's luminance, so it lands on the target,
  // well below white: highlights keep their detail.
  EXPECT_NEAR(red(0, h - 1) / 65535.0, srgbEncodeExact(0.92), 2e-3);

  // The same image as the clipboard gets it: 8-bit, tone-mapped, not clipped.
  QImage clip = createClipboardImage({image, 4.0});
  ASSERT_EQ(clip.format(), QImage::Format_ARGB32_Premultiplied);
  // The encoded target is about 0.964, or 245.8 of 255, so a tolerance of 1 admits 245 and 246,
  // the two values dithering can choose between. Clipping would give 255.
  EXPECT_NEAR(qRed(clip.pixel(10, h - 1)), 255 * srgbEncodeExact(0.92), 1.0);
  EXPECT_EQ(qAlpha(clip.pixel(10, h - 1)), 255);
}

TEST(HDRImage, SDRImagesPassThroughAndSixteenBitsAreDithered) {
  QImage eight(16, 8, QImage::Format_ARGB32_Premultiplied);
  // Alpha falls from 255 to 135 along the row. The colour is premultiplied by hand because
  // setPixel stores the value as given in this format.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) eight.setPixel(x, y, qPremultiply(qRgba(x * 16, y * 30, 77, 255 - x * 8)));
  eight.setColorSpace(kSRGB);
  EXPECT_EQ(createSDRImage(eight), eight);
  QImage copy = createClipboardImage(eight);
  ASSERT_EQ(copy.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(copy, eight);
  QImage rgb32 = eight.convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(redrawAs8BitSRGB(rgb32).pixel(5, 5), rgb32.pixel(5, 5));
  EXPECT_TRUE(redrawAs8BitSRGB(QImage()).isNull());
  EXPECT_TRUE(createClipboardImage(QImage()).isNull());

  QImage deep(64, 4, QImage::Format_RGBA64_Premultiplied);
  deep.setColorSpace(kSRGB);
  for (int y = 0; y < 4; ++y) {
    auto* line = reinterpret_cast<uint16_t*>(deep.scanLine(y));
    for (int x = 0; x < 64; ++x) {
      // 32896 is 128 x 257, which is exactly 128 in 8 bits, so row 3 must come out as 0x80 in all
      // four channels. Rows 0 to 2 are opaque.
      uint16_t a = y == 3 ? 32896 : 65535;
      uint16_t c = y == 3 ? 32896 : 25828;  // 100.5 steps: between two 8-bit values
      line[x * 4 + 0] = line[x * 4 + 1] = line[x * 4 + 2] = c;
      line[x * 4 + 3] = a;
    }
  }
  QImage dithered = createClipboardImage(deep);
  ASSERT_EQ(dithered.format(), QImage::Format_ARGB32_Premultiplied);
  // Plain rounding would turn the whole row into a single value, so seeing both 100 and 101 shows
  // that dithering took place.
  bool low = false, high = false;
  for (int x = 0; x < 64; ++x) {
    int r = qRed(dithered.pixel(x, 0));
    low |= r == 100;
    high |= r == 101;
    EXPECT_TRUE(r == 100 || r == 101) << r;
    EXPECT_EQ(qAlpha(dithered.pixel(x, 0)), 255);
    // Colour equal to alpha stays equal to it: still a valid premultiplied pixel.
    EXPECT_EQ(dithered.pixel(x, 3), 0x80808080u) << x;
  }
  EXPECT_TRUE(low && high);
}

TEST(HDRImage, SDRWorkingCopyIsLinearAndSurfacesStayStandardRange) {
  QImage sdr(2, 1, QImage::Format_ARGB32_Premultiplied);
  sdr.setPixel(0, 0, qRgba(255, 128, 0, 255));
  sdr.setPixel(1, 0, qPremultiply(qRgba(255, 255, 255, 128)));
  QImage linear = hdrWorkingCopyOfSDRImage(sdr);
  ASSERT_TRUE(imageIsHDR(linear));
  // Four halves per pixel: p[0] to p[3] are the opaque orange, p[4] to p[7] the half-covered
  // white.
  const uint16_t* p = reinterpret_cast<const uint16_t*>(linear.constScanLine(0));
  EXPECT_FLOAT_EQ(halfToFloat(p[0]), 1.0f);
  EXPECT_NEAR(halfToFloat(p[1]), 0.21586, 1e-3);
  EXPECT_FLOAT_EQ(halfToFloat(p[2]), 0.0f);
  // White must be divided by its alpha before it is decoded and multiplied again afterwards,
  // giving 1.0 x 128/255 = 0.502. Decoding the premultiplied 0.502 directly would give about
  // 0.216.
  EXPECT_NEAR(halfToFloat(p[7]), 128 / 255.0, 1e-3);
  EXPECT_NEAR(halfToFloat(p[4]), 128 / 255.0, 1e-3);  // white, premultiplied

  // Every field starts switched on, so the checks below show that the call resets the layer and
  // does not merely leave defaults alone.
  HDRLayerSettings layer{true, true, 3};
  EXPECT_FALSE(configureHDRLayer(&layer, greyHDR(2, 2, 3)));
  EXPECT_FALSE(layer.extendedDynamicRange);
  EXPECT_FALSE(layer.floatContents);
  EXPECT_EQ(layer.contentsHeadroom, 1);
  EXPECT_FALSE(configureHDRLayer(nullptr, greyHDR(2, 2, 3)));
  EXPECT_TRUE(toneMapReferenceWhite(greyHDR(2, 2, 3)).isNull());
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder and can check
// the complete file listing. The folder and its contents are removed with the fixture.
class OpenEXRTest : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir dir;
};

TEST_F(OpenEXRTest, WritesHalfFloatPixelsAndHeadroom) {
  // The values are multiples of 1/8 or 1/4 and stay exact in half precision, even after column 0
  // is multiplied by its alpha of 0.5.
  QImage image = linearImage(
      33, 17,
      [](int x, int y) {
        return std::array<float, 4>{float(x) / 8, float(y) / 4, 0.25f, x == 0 ? 0.5f : 1.0f};
      },
      QImage::Format_RGBA16FPx4_Premultiplied);
  // The upper-case extension must be accepted as .exr.
  const QString target = path("capture.EXR");
  QFile::remove(target);
  {
    // Three bytes of old content make the writer replace an existing file. The inner scope closes
    // the handle before the write begins.
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
  }
  HDRError error;
  ASSERT_TRUE(writeHDROpenEXR({image, 4.0}, target, &error)) << error.message.toStdString();

  Imf::RgbaInputFile file(QFile::encodeName(target).constData());
  auto box = file.dataWindow();
  // The data window includes both ends, hence the + 1.
  ASSERT_EQ(box.max.x - box.min.x + 1, 33);
  ASSERT_EQ(box.max.y - box.min.y + 1, 17);
  std::vector<Imf::Rgba> pixels(33 * 17);
  // OpenEXR expects the address where pixel (0, 0) would lie, so the window's origin is
  // subtracted. Strides count pixels, not bytes, and the buffer must be set before readPixels.
  file.setFrameBuffer(pixels.data() - box.min.x - box.min.y * 33, 1, 33);
  file.readPixels(box.min.y, box.max.y);
  for (int y = 0; y < 17; ++y) {
    const uint16_t* line = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
    for (int x = 0; x < 33; ++x) {
      const Imf::Rgba& p = pixels[y * 33 + x];
      // Comparing bit patterns allows no tolerance: the premultiplied halves must reach the file
      // unchanged.
      ASSERT_EQ(p.r.bits(), line[x * 4 + 0]);
      ASSERT_EQ(p.g.bits(), line[x * 4 + 1]);
      ASSERT_EQ(p.b.bits(), line[x * 4 + 2]);
      ASSERT_EQ(p.a.bits(), line[x * 4 + 3]);
    }
  }
  // The result is null when the attribute is missing or has another type, so it is asserted before
  // it is read.
  auto* headroom = file.header().findTypedAttribute<Imf::FloatAttribute>("contentHeadroom");
  ASSERT_NE(headroom, nullptr);
  EXPECT_EQ(headroom->value(), 4.0f);
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"capture.EXR"});
}

TEST_F(OpenEXRTest, RefusesWhatIsNotAnHDRExrWrite) {
  QImage sdr(4, 4, QImage::Format_ARGB32_Premultiplied);
  sdr.fill(Qt::red);
  // Code 1 covers an unusable image and also an empty path, and code 2 a wrong extension. A file
  // named just "exr" has no dot and so no extension.
  struct Case {
    const char* name;
    ImageWithHeadroom image;
    QString target;
    int code;
    QString message;
  } cases[] = {
      {"SDR image", sdr, path("a.exr"), 1, QStringLiteral("图像不是 HDR 半浮点截图。")},
      {"no image", QImage(), path("b.exr"), 1, QStringLiteral("图像不是 HDR 半浮点截图。")},
      {"no path", greyHDR(4, 4, 2), QString(), 1, QStringLiteral("图像不是 HDR 半浮点截图。")},
      {"png extension", greyHDR(4, 4, 2), path("c.png"), 2, QStringLiteral("HDR 原画必须保存为 .exr 半浮点文件。")},
      {"no extension", greyHDR(4, 4, 2), path("exr"), 2, QStringLiteral("HDR 原画必须保存为 .exr 半浮点文件。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh error for each case, so that no code or message carries over from the previous one.
    HDRError error;
    EXPECT_FALSE(writeHDROpenEXR(c.image, c.target, &error));
    EXPECT_EQ(error.domain, QStringLiteral("com.vexmora.Vexmora.hdr"));
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.message, c.message);
  }
  HDRError error;
  // Image and extension are valid here, so the call gets as far as the file itself and fails with
  // code 3 because the folder does not exist.
  EXPECT_FALSE(writeHDROpenEXR(greyHDR(4, 4, 2), path("missing/folder/d.exr"), &error));
  EXPECT_EQ(error.code, 3);
  // Covers all the refused writes above: none may leave an empty or partial file behind.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

}  // namespace hdr_conversion_test
