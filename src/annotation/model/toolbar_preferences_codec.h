#pragma once
// The toolbar-preferences record: twelve style settings that outlive a
// capture, stored as one small fixed-layout file ("VXTP", version, payload
// length, fields, FNV-1a checksum). Encoding and decoding are plain byte work.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vex::annotation {

struct ToolbarPreferencesRecord {
  int32_t badgeShape = 0;
  int32_t arrowStyle = 0;
  int32_t lineStyle = 0;
  int32_t frameStyle = 0;
  int32_t ellipseStyle = 0;
  int32_t mosaicMode = 0;
  int32_t mosaicPattern = 0;
  int32_t mosaicColorMask = 511;
  int32_t annotationColor = static_cast<int32_t>(0xFFFF2E1Fu);
  int32_t stickerIndex = 0;
  int32_t watermarkPresetIndex = 0;
  int32_t shellStyle = 0;

  std::array<int32_t, 12> fields() const;
  static ToolbarPreferencesRecord fromFields(const std::array<int32_t, 12>& fields);
  friend bool operator==(const ToolbarPreferencesRecord&, const ToolbarPreferencesRecord&) = default;
};

inline constexpr size_t kToolbarPreferencesFileSize = 64;

uint32_t fnv1a32(const uint8_t* bytes, size_t length);
bool validToolbarPreferences(const ToolbarPreferencesRecord& record);
// A version-4 file image; a record with any field out of range is written as the defaults.
std::array<uint8_t, kToolbarPreferencesFileSize> encodeToolbarPreferences(const ToolbarPreferencesRecord& record);
// Versions 4, 3 and 2 are read; none for anything that does not check out.
std::optional<ToolbarPreferencesRecord> decodeToolbarPreferences(const uint8_t* bytes, size_t length);

}  // namespace vex::annotation
