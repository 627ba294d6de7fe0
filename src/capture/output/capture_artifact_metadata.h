#pragma once
// The plain metadata record of a finished capture and its one validation.
// Every artifact constructor applies artifactMetadataIsValid, and the history
// applies it again before it writes an entry, so a record that reaches disk
// always passed the same rules.

#include <cstdint>
#include <string>
#include <string_view>

namespace vex::capture {

// Where an image came from.
struct SourceRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // 0 unset (invalid), 1 image pixels, 2 global screen points (origin at the
  // lower-left corner of the primary screen, y upwards).
  uint8_t coordinateSpace = 0;
};

enum SourceRectSpace : uint8_t {
  kSourceRectUnset = 0,
  kSourceRectImagePixels = 1,
  kSourceRectScreenPoints = 2,
};

// Values of ArtifactMetadata::source.
enum ArtifactSourceKind : uint8_t {
  kArtifactSourceScreenCapture = 1,
  kArtifactSourceScrollingCapture = 2,
  kArtifactSourcePinImage = 3,
  kArtifactSourceImageContent = 4,
  kArtifactSourceFilePin = 5,
  kArtifactSourceCard = 6,
  kArtifactSourceReloaded = 7,
  kArtifactSourceAcceptedWhenRead = 8,
};

// Bits of ArtifactMetadata::flags.
enum ArtifactFlags : uint32_t {
  kArtifactFlagRegionCapture = 0x1,
  kArtifactFlagHasAnnotations = 0x2,
  kArtifactFlagShapedSelection = 0x4,
  kArtifactFlagHorizontalLongCapture = 0x8,
  kArtifactFlagAutomationOutput = 0x10,
};

inline constexpr uint8_t kArtifactOcrStatePresent = 2;
inline constexpr uint8_t kArtifactPersistenceStored = 2;

struct ArtifactMetadata {
  uint32_t schemaVersion = 1;
  std::string identifier;  // 32 lower-case hexadecimal characters
  int64_t createdUnixMilliseconds = 0;
  uint8_t source = 0;      // ArtifactSourceKind; 0 is invalid
  int8_t captureMode = -1; // CaptureMode, -1 when not from a capture window
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
  SourceRect sourceRect;
  uint32_t flags = 0;      // ArtifactFlags
  uint8_t ocrState = 0;
  uint8_t persistenceState = 0;
  std::string persistedPathUtf8;
  std::string ocrTextUtf8;
};

bool sourceRectIsValid(const SourceRect& rect);
bool artifactMetadataIsValid(const ArtifactMetadata& metadata);

// True for exactly 32 characters 0-9 / a-f (upper case is refused).
bool isArtifactIdentifier(std::string_view text);

// A new random identifier: a version-4 UUID's hexadecimal digits, lower case.
std::string makeArtifactIdentifier();

// Milliseconds since 1970 from the system clock (microseconds / 1000, truncated).
int64_t currentUnixMilliseconds();

}  // namespace vex::capture
