/*
 * Judges whether a PNG file is complete, at two depths. The quick check compares the fixed bytes
 * at both ends and the header's checksum. The full read walks the chunks in file order and sends
 * the data chunks' bytes through zlib into a row counter, which is built from the header chunk, so
 * the header has to be parsed before data is fed. Both work through fixed-size buffers and keep no
 * rows. A file that cannot be opened and one that is damaged give the same empty result.
 */
#include "platform/base/png_wholeness.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <zlib.h>

namespace vex::platform {

namespace {

// CRC-32 by table, one byte at a time. The table is built on the first call, and threads that
// arrive meanwhile wait for it.
uint32_t crc32Of(const char* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ uint8_t(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The casts to uint8_t matter where char is signed: a byte such as 0xFF would otherwise widen to a
// negative value and set the higher bits too.
uint32_t bigEndian32(const char* p) {
  return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) |
         uint32_t(uint8_t(p[3]));
}

// Gathers exactly `count` bytes, going on after short reads and interrupts; an end of file before
// that is a failure. pread leaves the descriptor's own position alone.
bool readAt(int fd, char* out, size_t count, off_t at) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out + got, count - got, at + off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

}  // namespace

// The least size is 33 + 12 + 12 = 57 bytes. The length checks come first because the fixed
// offsets below are read without further tests.
std::optional<PngPixelSize> pngLooksWhole(std::string_view head, std::string_view tail, uint64_t size) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  static constexpr std::string_view kIhdr("\0\0\0\x0dIHDR", 8);
  // The end chunk holds no data, so its length, type and checksum are the same in every PNG and
  // can be compared as one block.
  static constexpr std::string_view kIend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  // Signature, header chunk, one data chunk of at least its frame, end chunk.
  if (size < kPngHeadBytes + 12 + kPngTailBytes || head.size() < kPngHeadBytes || tail.size() < kPngTailBytes)
    return std::nullopt;
  if (head.substr(0, 8) != kSignature || head.substr(8, 8) != kIhdr) return std::nullopt;
  // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from offset
  // 12, with the stored value right after them at 12 + 17 = 29.
  if (crc32Of(head.data() + 12, 17) != bigEndian32(head.data() + 29)) return std::nullopt;
  if (tail.substr(tail.size() - kPngTailBytes) != kIend) return std::nullopt;
  const PngPixelSize pixels{bigEndian32(head.data() + 16), bigEndian32(head.data() + 20)};
  if (pixels.width == 0 || pixels.height == 0) return std::nullopt;
  return pixels;
}

std::optional<PngPixelSize> pngFileLooksWhole(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  const uint64_t size = uint64_t(st.st_size);
  // Keeps the subtraction for the tail's offset from wrapping below zero on a tiny file.
  if (size < kPngHeadBytes + kPngTailBytes) return std::nullopt;
  char head[kPngHeadBytes], tail[kPngTailBytes];
  if (!readAt(fd, head, sizeof head, 0) || !readAt(fd, tail, sizeof tail, off_t(size - kPngTailBytes)))
    return std::nullopt;
  return pngLooksWhole(std::string_view(head, sizeof head), std::string_view(tail, sizeof tail), size);
}

std::optional<PngPixelSize> pngFileLooksWhole(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer, and O_NOFOLLOW refuses a
  // path whose last part is a link. What kind of file it is gets checked on the open descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  const auto whole = pngFileLooksWhole(fd);
  ::close(fd);
  return whole;
}

namespace {

// The rows of the picture's filtered data, pass by pass (one pass unless
// interlaced): each row is a filter byte and its bytes.
struct RowPass {
  uint64_t rowBytes = 0;  // filter byte included
  uint64_t rows = 0;
};

// Takes the 13 data bytes of the header chunk and gives the row layout they imply, or none when a
// field or the pairing of colour type and bit depth is not allowed.
std::optional<std::vector<RowPass>> rowPassesOf(const char* ihdr) {
  const uint32_t width = bigEndian32(ihdr), height = bigEndian32(ihdr + 4);
  const uint8_t depth = uint8_t(ihdr[8]), colour = uint8_t(ihdr[9]);
  const uint8_t compression = uint8_t(ihdr[10]), filter = uint8_t(ihdr[11]), interlace = uint8_t(ihdr[12]);
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
  if (compression != 0 || filter != 0 || interlace > 1) return std::nullopt;
  int samples = 0;
  bool depthValid = false;
  switch (colour) {
    case 0: samples = 1; depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 2: samples = 3; depthValid = depth == 8 || depth == 16; break;
    case 3: samples = 1; depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 4: samples = 2; depthValid = depth == 8 || depth == 16; break;
    case 6: samples = 4; depthValid = depth == 8 || depth == 16; break;
    default: return std::nullopt;
  }
  if (!depthValid) return std::nullopt;
  const uint64_t bitsPerPixel = uint64_t(depth) * uint64_t(samples);
  // Pixels are packed and each row is rounded up to a whole byte: 10 pixels of 1 bit take (10 + 7)
  // / 8 = 2 bytes, plus the filter byte makes 3. With at most 31 bits of width and 64 bits per
  // pixel this cannot overflow.
  auto rowBytes = [bitsPerPixel](uint64_t pixels) { return 1 + (pixels * bitsPerPixel + 7) / 8; };
  std::vector<RowPass> passes;
  if (interlace == 0) {
    passes.push_back({rowBytes(width), height});
  } else {
    // Adam7: start column and row, column and row steps of the seven passes.
    static constexpr uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : kPasses) {
      // Rounds up the number of steps that fit after the start column. For width 5 the second
      // pass, from column 4 by 8, has (5 - 4 + 7) / 8 = 1 column; for width 4 it has none, and the
      // comparison keeps the unsigned subtraction from wrapping.
      const uint64_t columns = width > p[0] ? (uint64_t(width) - p[0] + p[2] - 1) / p[2] : 0;
      const uint64_t rows = height > p[1] ? (uint64_t(height) - p[1] + p[3] - 1) / p[3] : 0;
      // A pass without columns or rows adds nothing to the stream, not even filter bytes, so it
      // must not be counted.
      if (columns > 0 && rows > 0) passes.push_back({rowBytes(columns), rows});
    }
  }
  return passes;
}

// Follows the inflated bytes row by row: every row's first byte must be a
// filter type (0 to 4), and no byte may come after the last row.
class FilteredRows {
 public:
  explicit FilteredRows(std::vector<RowPass> passes) : passes_(std::move(passes)) { skipEmpty(); }
  // Pieces may end anywhere, since the position is kept between calls. With rows of 5 bytes, a
  // piece of 7 finishes the first row and leaves inRow_ at 2, so the next piece's first byte is
  // not taken for a filter type.
  bool take(const unsigned char* data, size_t size) {
    while (size > 0) {
      if (pass_ >= passes_.size()) return false;  // more data than rows
      const RowPass& p = passes_[pass_];
      if (inRow_ == 0 && data[0] > 4) return false;
      const uint64_t step = std::min<uint64_t>(p.rowBytes - inRow_, size);
      inRow_ += step;
      data += step;
      size -= size_t(step);
      if (inRow_ == p.rowBytes) {
        inRow_ = 0;
        if (++row_ == p.rows) {
          row_ = 0;
          ++pass_;
          skipEmpty();
        }
      }
    }
    return true;
  }
  bool complete() const { return pass_ >= passes_.size(); }

 private:
  void skipEmpty() {
    while (pass_ < passes_.size() && (passes_[pass_].rows == 0 || passes_[pass_].rowBytes == 0)) ++pass_;
  }
  std::vector<RowPass> passes_;
  size_t pass_ = 0;
  // row_ counts the finished rows of the current pass, inRow_ the bytes already seen of the
  // current row; both are 0 whenever a pass begins.
  uint64_t row_ = 0, inRow_ = 0;
};

// Reads a file front to back through a buffer of its own.
class FileReader {
 public:
  explicit FileReader(int fd) : fd_(fd) {}
  // Exactly `count` bytes, or false at the end or on an error.
  bool read(char* out, size_t count) {
    while (count > 0) {
      if (at_ == end_ && !fill()) return false;
      const size_t n = std::min(count, end_ - at_);
      std::memcpy(out, buffer_.data() + at_, n);
      at_ += n;
      out += n;
      count -= n;
    }
    return true;
  }
  // Up to `count` bytes in place, at least one; none at the end or on an error.
  std::string_view readSome(size_t count) {
    if (at_ == end_ && !fill()) return {};
    const size_t n = std::min(count, end_ - at_);
    // The view points into the buffer, so it holds only until the next read that has to refill it.
    const std::string_view piece(buffer_.data() + at_, n);
    at_ += n;
    return piece;
  }
  // Has to try a read to know. Bytes that arrive stay in the buffer for the next call; a read
  // error counts as the end as well.
  bool atEnd() { return at_ == end_ && !fill(); }

 private:
  // Overwrites the buffer, so callers use it only once at_ has reached end_. On failure both stay
  // as they were and the reader still counts as drained.
  bool fill() {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at_ = 0;
      end_ = size_t(n);
      return true;
    }
  }
  int fd_;
  std::vector<char> buffer_ = std::vector<char>(size_t(1) << 16);
  size_t at_ = 0, end_ = 0;
};

// Runs all data chunks through one zlib stream, because a chunk border may fall anywhere in the
// compressed data. The output buffer is reused for each round: the rows are only counted and their
// filter bytes checked.
class Inflater {
 public:
  // The zeroed stream_ makes zlib use its default allocators and start without input.
  Inflater() { ready_ = inflateInit(&stream_) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  // A copy would share zlib's internal state, and both destructors would free it.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  // Feeds compressed bytes; false when the stream is damaged, goes on past
  // its end or gives more than the rows hold.
  bool feed(std::string_view in, FilteredRows& rows) {
    if (!ready_) return false;
    // Empty data chunks may still follow the stream's end; a single further byte fails.
    if (ended_) return in.empty();
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream_.avail_in = uInt(in.size());
    for (;;) {
      stream_.next_out = out_;
      stream_.avail_out = sizeof out_;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_BUF_ERROR) break;  // no progress: it waits for more input
      if (result != Z_OK && result != Z_STREAM_END) return false;
      if (!rows.take(out_, sizeof out_ - stream_.avail_out)) return false;
      if (result == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      // A full output buffer may mean that more is pending, so the loop goes round again; if
      // nothing was, the next call reports Z_BUF_ERROR and ends it.
      if (stream_.avail_out != 0) break;  // every input byte taken and its output out
    }
    return stream_.avail_in == 0;  // nothing after the stream's end
  }
  bool ended() const { return ended_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
  unsigned char out_[1 << 16];
};

// Reads from the descriptor's current position, which must be the file's start, and leaves closing
// it to the caller.
std::optional<PngPixelSize> pngReadsWhole(int fd, const std::atomic<bool>* stop) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  FileReader file(fd);
  char signature[8];
  if (!file.read(signature, sizeof signature) || std::string_view(signature, 8) != kSignature) return std::nullopt;
  std::optional<PngPixelSize> pixels;
  std::optional<FilteredRows> rows;
  // On the heap because the object carries a 64 KiB output buffer.
  auto inflater = std::make_unique<Inflater>();
  enum class Data { Before, In, After } data = Data::Before;
  for (bool first = true;; first = false) {
    char head[8];
    if (!file.read(head, sizeof head)) return std::nullopt;
    const uint32_t length = bigEndian32(head);
    if (length > 0x7FFFFFFFu) return std::nullopt;
    const std::string_view type(head + 4, 4);
    // The header chunk must come first and only once. This also guarantees that `rows` is set
    // before a data chunk uses it.
    if (first != (type == "IHDR")) return std::nullopt;
    const bool isData = type == "IDAT";
    if (isData && data == Data::After) return std::nullopt;  // data chunks in one run
    // Another chunk type after data closes the run, and a later data chunk is then refused above.
    if (isData) data = Data::In;
    else if (data == Data::In) data = Data::After;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(head + 4), 4);
    if (type == "IHDR") {
      char ihdr[13];
      if (length != 13 || !file.read(ihdr, sizeof ihdr)) return std::nullopt;
      crc = crc32(crc, reinterpret_cast<const Bytef*>(ihdr), sizeof ihdr);
      auto passes = rowPassesOf(ihdr);
      if (!passes) return std::nullopt;
      pixels = PngPixelSize{bigEndian32(ihdr), bigEndian32(ihdr + 4)};
      rows.emplace(std::move(*passes));
    } else {
      for (uint32_t left = length; left > 0;) {
        // Checked before each piece of at most 64 KiB. Relaxed order is enough, as the flag is the
        // only thing read from the other thread.
        if (stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
        const std::string_view piece = file.readSome(left);
        if (piece.empty()) return std::nullopt;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), uInt(piece.size()));
        if (isData && !inflater->feed(piece, *rows)) return std::nullopt;
        left -= uint32_t(piece.size());
      }
    }
    char stored[4];
    // uLong may be 64 bits wide, so the sum is cut to the 32 bits that are stored.
    if (!file.read(stored, sizeof stored) || bigEndian32(stored) != uint32_t(crc)) return std::nullopt;
    if (type == "IEND") {
      if (length != 0 || !file.atEnd()) return std::nullopt;
      // A file without data chunks fails here, since its stream never ended; so does one whose
      // stream ended before the last row.
      if (!inflater->ended() || !rows->complete()) return std::nullopt;
      return pixels;
    }
  }
}

}  // namespace

std::optional<PngPixelSize> pngFileReadsWhole(const std::string& path, const std::atomic<bool>* stop) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<PngPixelSize> whole;
  // Looks at the open descriptor rather than the path, so the file examined is the very one that
  // is read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) whole = pngReadsWhole(fd, stop);
  ::close(fd);
  return whole;
}

}  // namespace vex::platform
