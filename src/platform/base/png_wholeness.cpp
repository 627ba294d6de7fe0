#include "platform/base/png_wholeness.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::platform {

namespace {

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

uint32_t bigEndian32(const char* p) {
  return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) |
         uint32_t(uint8_t(p[3]));
}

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

std::optional<PngPixelSize> pngLooksWhole(std::string_view head, std::string_view tail, uint64_t size) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  static constexpr std::string_view kIhdr("\0\0\0\x0dIHDR", 8);
  static constexpr std::string_view kIend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  // Signature, header chunk, one data chunk of at least its frame, end chunk.
  if (size < kPngHeadBytes + 12 + kPngTailBytes || head.size() < kPngHeadBytes || tail.size() < kPngTailBytes)
    return std::nullopt;
  if (head.substr(0, 8) != kSignature || head.substr(8, 8) != kIhdr) return std::nullopt;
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
  if (size < kPngHeadBytes + kPngTailBytes) return std::nullopt;
  char head[kPngHeadBytes], tail[kPngTailBytes];
  if (!readAt(fd, head, sizeof head, 0) || !readAt(fd, tail, sizeof tail, off_t(size - kPngTailBytes)))
    return std::nullopt;
  return pngLooksWhole(std::string_view(head, sizeof head), std::string_view(tail, sizeof tail), size);
}

std::optional<PngPixelSize> pngFileLooksWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  const auto whole = pngFileLooksWhole(fd);
  ::close(fd);
  return whole;
}

}  // namespace vex::platform
