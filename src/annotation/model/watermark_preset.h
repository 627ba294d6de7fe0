#pragma once
// One personal watermark preset: a short text or a small image stamped into
// cells of a 3 x 3 grid over a capture (or tiled), at an opacity. A plain value
// record; the store that keeps presets in the user defaults is separate.

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>

namespace vex::annotation {

// WatermarkKind
inline constexpr int64_t kWatermarkKindText = 0;
inline constexpr int64_t kWatermarkKindImage = 1;
// WatermarkPositions: bit i = row i / 3 (0 top), column i % 3 (0 left); 511 tiles.
inline constexpr uint64_t kWatermarkPositionsDefault = 256;
inline constexpr uint64_t kWatermarkPositionsTiled = 511;

struct VexmoraWatermarkPreset {
  QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  int64_t kind = kWatermarkKindText;
  uint64_t positions = kWatermarkPositionsDefault;
  double opacity = 0.35;
  QString text = QStringLiteral("Vexmora");
  QString imagePath;            // empty = none
  QByteArray editableImageData;  // travels inside an editable capture only

  friend bool operator==(const VexmoraWatermarkPreset&, const VexmoraWatermarkPreset&) = default;
};

}  // namespace vex::annotation
