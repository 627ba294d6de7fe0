/*
 * Makes the identifier and timestamp of a new record and decides whether a record as a whole is
 * acceptable. Validation stops at the first broken rule and gives no reason, so callers learn only
 * yes or no.
 */
#include "capture/output/capture_artifact_metadata.h"

#include <array>
#include <chrono>
#include <cmath>
#include <random>

namespace vex::capture {

bool sourceRectIsValid(const SourceRect& rect) {
  // The size comparisons below would let an infinite width through and never look at x or y, so
  // all four numbers are tested here.
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height)) {
    return false;
  }
  return rect.width > 0 && rect.height > 0 && rect.coordinateSpace != kSourceRectUnset;
}

bool isArtifactIdentifier(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool artifactMetadataIsValid(const ArtifactMetadata& m) {
  if (m.schemaVersion != 1) return false;
  if (!isArtifactIdentifier(m.identifier)) return false;
  if (m.createdUnixMilliseconds <= 0) return false;
  if (m.source == 0) return false;
  if (m.pixelWidth <= 0 || m.pixelHeight <= 0) return false;
  if (!sourceRectIsValid(m.sourceRect)) return false;
  // State and text must agree in this direction only: text held under another state is not
  // refused.
  if (m.ocrState == kArtifactOcrStatePresent && m.ocrTextUtf8.empty()) return false;
  if (m.persistenceState == kArtifactPersistenceStored && m.persistedPathUtf8.empty()) return false;
  return true;
}

std::string makeArtifactIdentifier() {
  // One random_device per thread: it reads the kernel's random source, so two
  // identifiers made in the same millisecond still differ.
  thread_local std::random_device device;
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t word = device();
    // Each random word fills four bytes, lowest first: 0x11223344 gives 44, 33, 22, 11.
    for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
  // Only the upper half of the byte is fixed: 0xAB becomes 0x4B, so the 13th digit is 4.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

// A clock set before 1970 gives a value that artifactMetadataIsValid refuses, and then no new
// artifact can be made.
int64_t currentUnixMilliseconds() {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  return static_cast<int64_t>(micros / 1000);
}

}  // namespace vex::capture
