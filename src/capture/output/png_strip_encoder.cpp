#include "capture/output/png_strip_encoder.h"

#include <QColorSpace>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace vex::capture {
namespace {

void appendBigEndian32(QByteArray& bytes, uint32_t value) {
  const char b[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  bytes.append(b, 4);
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
  appendBigEndian32(png, static_cast<uint32_t>(data.size()));
  const qsizetype start = png.size();
  png.append(type, 4);
  png.append(data);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + start), uInt(data.size() + 4));
  appendBigEndian32(png, static_cast<uint32_t>(crc));
}

struct Strip {
  QByteArray deflated;  // raw deflate data, ending on a byte boundary
  uLong adler = 1;      // Adler-32 of the strip's filtered bytes
  size_t length = 0;    // the filtered bytes' length
  bool ok = false;
};

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Deflates what `z` holds as input into `out` (grown as needed) with `flush`:
// all of it, and for a flush or the finish everything zlib held back too.
bool deflateInto(z_stream& z, QByteArray& out, int flush) {
  for (;;) {
    if (z.avail_out == 0) {
      const qsizetype used = qsizetype(z.total_out);
      out.resize(out.size() + std::max<qsizetype>(out.size() / 2, qsizetype(1) << 16));
      z.next_out = reinterpret_cast<Bytef*>(out.data()) + used;
      z.avail_out = uInt(out.size() - used);
    }
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_END) return true;
    if (result != Z_OK) return false;
    if (flush != Z_FINISH && z.avail_in == 0 && z.avail_out > 0) return true;
  }
}

// A band of rows is filtered and deflated at a time: a stop is seen within one.
constexpr int kBandRows = 32;

// Rows y0..y1 with filter byte 2 ("up": each byte minus the byte above; the
// first row of the image has no row above and keeps its bytes).
void encodeStrip(const QImage& pixels, int y0, int y1, int level, bool last, const std::atomic<bool>* stop,
                 Strip& out) {
  const size_t rowBytes = static_cast<size_t>(pixels.width()) * (pixels.format() == QImage::Format_RGB888 ? 3 : 4);
  std::vector<uint8_t> band((rowBytes + 1) * static_cast<size_t>(std::min(kBandRows, y1 - y0)));
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  out.deflated.resize(qsizetype(deflateBound(&z, uLong((rowBytes + 1) * static_cast<size_t>(y1 - y0))) + 64));
  z.next_out = reinterpret_cast<Bytef*>(out.deflated.data());
  z.avail_out = uInt(out.deflated.size());
  bool ok = true;
  for (int top = y0; ok && top < y1; top += kBandRows) {
    if (stopped(stop)) {
      ok = false;
      break;
    }
    const int bottom = std::min(top + kBandRows, y1);
    uint8_t* o = band.data();
    for (int y = top; y < bottom; ++y) {
      const uint8_t* row = pixels.constScanLine(y);
      *o++ = 2;
      if (y == 0) {
        std::memcpy(o, row, rowBytes);
      } else {
        const uint8_t* above = pixels.constScanLine(y - 1);
        for (size_t i = 0; i < rowBytes; ++i) o[i] = static_cast<uint8_t>(row[i] - above[i]);
      }
      o += rowBytes;
    }
    const size_t length = static_cast<size_t>(o - band.data());
    out.adler = adler32(out.adler, band.data(), uInt(length));
    out.length += length;
    z.next_in = band.data();
    z.avail_in = uInt(length);
    // A full flush ends each strip on a byte boundary, so the strips join into one stream.
    const int flush = bottom < y1 ? Z_NO_FLUSH : (last ? Z_FINISH : Z_FULL_FLUSH);
    ok = deflateInto(z, out.deflated, flush);
  }
  out.ok = ok;
  out.deflated.resize(ok ? qsizetype(z.total_out) : 0);
  deflateEnd(&z);
}

// The image's colour space as an iCCP chunk's data (a profile name, the
// compression method, the deflated profile); empty when it has none.
QByteArray colourProfileChunk(const QImage& image) {
  const QColorSpace space = image.colorSpace();
  if (!space.isValid()) return {};
  const QByteArray profile = space.iccProfile();
  if (profile.isEmpty()) return {};
  // A profile name is 1 to 79 printable Latin-1 characters.
  QByteArray name = space.description().toLatin1().trimmed().left(79);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  if (name.isEmpty()) name = "ICC profile";
  QByteArray packed(qsizetype(compressBound(uLong(profile.size()))), Qt::Uninitialized);
  uLongf packedLength = uLongf(packed.size());
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                reinterpret_cast<const Bytef*>(profile.constData()), uLong(profile.size()), 6) != Z_OK) {
    return {};
  }
  QByteArray data = name;
  data.append(char(0));  // the name's end
  data.append(char(0));  // deflate
  data.append(packed.constData(), qsizetype(packedLength));
  return data;
}

}  // namespace

QByteArray encodePngInStrips(const QImage& image, int zlibLevel, int threads, const std::atomic<bool>* stop,
                             PngMetadata metadata) {
  if (image.isNull() || stopped(stop)) return {};
  const bool opaque = !image.hasAlphaChannel();
  const QImage pixels = image.convertToFormat(opaque ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
  if (pixels.isNull()) return {};  // no memory for the converted copy
  const int width = pixels.width(), height = pixels.height();
  const int level = std::clamp(zlibLevel, 0, 9);
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  // Small images are not worth a thread.
  if (static_cast<qint64>(width) * height < 512 * 512) threads = 1;
  const int count = std::clamp(threads, 1, height);

  std::vector<Strip> strips(static_cast<size_t>(count));
  std::vector<std::thread> workers;
  for (int i = 1; i < count; ++i) {
    workers.emplace_back([&, i] {
      // An exception leaving a thread ends the process: a strip without memory just fails.
      try {
        encodeStrip(pixels, height * i / count, height * (i + 1) / count, level, i == count - 1, stop,
                    strips[size_t(i)]);
      } catch (...) {
        strips[size_t(i)].ok = false;
      }
    });
  }
  try {
    encodeStrip(pixels, 0, height / count, level, count == 1, stop, strips[0]);
  } catch (...) {
    strips[0].ok = false;  // the workers still have to be joined
  }
  for (std::thread& worker : workers) worker.join();
  if (stopped(stop)) return {};

  QByteArray stream;
  stream.append(char(0x78));
  stream.append(char(0x01));  // deflate, 32 KiB window; the check bits make 0x7801 a multiple of 31
  uLong adler = strips[0].adler;
  for (size_t i = 0; i < strips.size(); ++i) {
    if (!strips[i].ok) return {};
    if (i > 0) adler = adler32_combine(adler, strips[i].adler, z_off_t(strips[i].length));
    stream.append(strips[i].deflated);
  }
  appendBigEndian32(stream, static_cast<uint32_t>(adler));

  QByteArray header;
  appendBigEndian32(header, static_cast<uint32_t>(width));
  appendBigEndian32(header, static_cast<uint32_t>(height));
  header.append(char(8));                // bits per sample
  header.append(char(opaque ? 2 : 6));   // RGB or RGBA
  header.append(3, char(0));             // deflate, adaptive filtering, no interlace
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  appendChunk(png, "IHDR", header);
  const bool keepMetadata = metadata == PngMetadata::kColourSpaceAndResolution;
  if (const QByteArray profile = keepMetadata ? colourProfileChunk(image) : QByteArray(); !profile.isEmpty())
    appendChunk(png, "iCCP", profile);
  if (keepMetadata && image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
    QByteArray resolution;
    appendBigEndian32(resolution, static_cast<uint32_t>(image.dotsPerMeterX()));
    appendBigEndian32(resolution, static_cast<uint32_t>(image.dotsPerMeterY()));
    resolution.append(char(1));  // the unit: metres
    appendChunk(png, "pHYs", resolution);
  }
  // A chunk holds less than 2 GiB; split the stream where it is larger.
  constexpr qsizetype kMaximumChunk = qsizetype(1) << 30;
  for (qsizetype offset = 0; offset < stream.size(); offset += kMaximumChunk) {
    appendChunk(png, "IDAT", stream.mid(offset, kMaximumChunk));
  }
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace vex::capture
