#include "capture/output/png_strip_encoder.h"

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

// Rows y0..y1 with filter byte 2 ("up": each byte minus the byte above; the
// first row of the image has no row above and keeps its bytes).
void encodeStrip(const QImage& pixels, int y0, int y1, int level, bool last, Strip& out) {
  const size_t rowBytes = static_cast<size_t>(pixels.width()) * (pixels.format() == QImage::Format_RGB888 ? 3 : 4);
  std::vector<uint8_t> filtered((rowBytes + 1) * static_cast<size_t>(y1 - y0));
  uint8_t* o = filtered.data();
  for (int y = y0; y < y1; ++y) {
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
  out.length = filtered.size();
  out.adler = adler32(1, filtered.data(), uInt(filtered.size()));
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  out.deflated.resize(qsizetype(deflateBound(&z, uLong(filtered.size())) + 64));
  z.next_in = filtered.data();
  z.avail_in = uInt(filtered.size());
  z.next_out = reinterpret_cast<Bytef*>(out.deflated.data());
  z.avail_out = uInt(out.deflated.size());
  // A full flush ends each strip on a byte boundary, so the strips join into one stream.
  const int result = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  out.ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
  out.deflated.resize(out.deflated.size() - qsizetype(z.avail_out));
  deflateEnd(&z);
}

}  // namespace

QByteArray encodePngInStrips(const QImage& image, int zlibLevel, int threads) {
  if (image.isNull()) return {};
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
        encodeStrip(pixels, height * i / count, height * (i + 1) / count, level, i == count - 1, strips[size_t(i)]);
      } catch (...) {
        strips[size_t(i)].ok = false;
      }
    });
  }
  try {
    encodeStrip(pixels, 0, height / count, level, count == 1, strips[0]);
  } catch (...) {
    strips[0].ok = false;  // the workers still have to be joined
  }
  for (std::thread& worker : workers) worker.join();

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
  // A chunk holds less than 2 GiB; split the stream where it is larger.
  constexpr qsizetype kMaximumChunk = qsizetype(1) << 30;
  for (qsizetype offset = 0; offset < stream.size(); offset += kMaximumChunk) {
    appendChunk(png, "IDAT", stream.mid(offset, kMaximumChunk));
  }
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace vex::capture
