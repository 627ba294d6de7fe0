/*
 * Turns the toolbar's twelve style settings into a 64-byte file image and back. Encoding checks
 * the record, lays the fields out little-endian behind a 12-byte header and closes with a checksum
 * over what precedes it. Decoding checks header, length and checksum before it reads a field,
 * fills what an older version lacks from the defaults, then applies the same range check. fields()
 * and fromFields() must keep one order, since it is also the file's order.
 */
#include "annotation/model/toolbar_preferences_codec.h"

#include <cstring>

namespace vex::annotation {

namespace {
constexpr uint8_t kMagic[4] = {'V', 'X', 'T', 'P'};

uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void writeU32(uint8_t* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = (v >> 24) & 0xFF;
}
}  // namespace

std::array<int32_t, 12> ToolbarPreferencesRecord::fields() const {
  return {badgeShape, arrowStyle,      lineStyle,      frameStyle,   ellipseStyle,         mosaicMode,
          mosaicPattern, mosaicColorMask, annotationColor, stickerIndex, watermarkPresetIndex, shellStyle};
}

ToolbarPreferencesRecord ToolbarPreferencesRecord::fromFields(const std::array<int32_t, 12>& f) {
  return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]};
}

// The multiplication has to wrap modulo 2^32, which unsigned arithmetic guarantees; an empty input
// gives the starting value.
uint32_t fnv1a32(const uint8_t* bytes, size_t length) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

bool validToolbarPreferences(const ToolbarPreferencesRecord& r) {
  // Read as unsigned, a negative value becomes huge and fails its upper bound: -1 turns into
  // 4294967295. The colour needs 0xFF in its top byte, so it must be opaque.
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  return u(r.badgeShape) <= 8 && u(r.arrowStyle) <= 11 && u(r.lineStyle) <= 4 && u(r.frameStyle) <= 1 &&
         u(r.ellipseStyle) <= 1 && u(r.mosaicMode) <= 3 && u(r.mosaicPattern) <= 5 && u(r.mosaicColorMask) >= 1 &&
         u(r.mosaicColorMask) <= 511 && u(r.annotationColor) >= 0xFF000000u && u(r.stickerIndex) <= 100000 &&
         u(r.watermarkPresetIndex) <= 1024 && u(r.shellStyle) <= 64;
}

std::array<uint8_t, kToolbarPreferencesFileSize> encodeToolbarPreferences(const ToolbarPreferencesRecord& record) {
  const ToolbarPreferencesRecord stored = validToolbarPreferences(record) ? record : ToolbarPreferencesRecord{};
  std::array<uint8_t, kToolbarPreferencesFileSize> bytes{};
  std::memcpy(bytes.data(), kMagic, 4);
  writeU32(&bytes[4], 4);
  writeU32(&bytes[8], 48);
  const auto fields = stored.fields();
  // The last field goes to 12 + 4 * 11 = 56 and ends at 60, where the checksum starts.
  for (size_t i = 0; i < fields.size(); ++i) writeU32(&bytes[12 + 4 * i], static_cast<uint32_t>(fields[i]));
  writeU32(&bytes[60], fnv1a32(bytes.data(), 60));
  return bytes;
}

std::optional<ToolbarPreferencesRecord> decodeToolbarPreferences(const uint8_t* bytes, size_t length) {
  if (!bytes || length < 16 || std::memcmp(bytes, kMagic, 4) != 0) return std::nullopt;
  const uint32_t version = readU32(bytes + 4);
  const uint32_t payload = readU32(bytes + 8);
  const bool layout_ok = (length == 64 && version == 4 && payload == 48) ||
                         (length == 60 && version == 3 && payload == 44) ||
                         (length == 52 && version == 2 && payload == 36);
  if (!layout_ok) return std::nullopt;
  if (readU32(bytes + length - 4) != fnv1a32(bytes, length - 4)) return std::nullopt;
  auto field = [&](int i) { return static_cast<int32_t>(readU32(bytes + 12 + 4 * i)); };
  ToolbarPreferencesRecord defaults;
  std::array<int32_t, 12> f = defaults.fields();
  if (version == 4) {
    for (int i = 0; i < 12; ++i) f[i] = field(i);
  } else if (version == 3) {
    for (int i = 0; i < 11; ++i) f[i] = field(i);
  } else {
    // Version 2 holds nine fields (36 / 4): the first six, then colour, sticker and watermark
    // preset. Pattern, colour mask and shell style keep their defaults.
    for (int i = 0; i < 6; ++i) f[i] = field(i);
    f[8] = field(6);
    f[9] = field(7);
    f[10] = field(8);
  }
  const ToolbarPreferencesRecord record = ToolbarPreferencesRecord::fromFields(f);
  if (!validToolbarPreferences(record)) return std::nullopt;
  return record;
}

}  // namespace vex::annotation
