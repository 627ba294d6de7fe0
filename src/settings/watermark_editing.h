#pragma once
// The watermark tab's editing copy of the presets: the selection, what the
// editor's controls commit into the selected preset, adding and deleting,
// and the managed images that may no longer be needed.

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

#include "annotation/model/watermark_preset.h"

namespace vex::settings {

inline constexpr int kMaximumWatermarkPresets = 6;

struct WatermarkPositionChoice {
  const char* title;
  uint64_t mask;
};
const std::array<WatermarkPositionChoice, 10>& watermarkPositionChoices();
// Row-major cell names, bit 0..8.
const std::array<const char*, 9>& watermarkCellNames();
// The pop-up item for a mask: its own, else the lowest set cell, else "右下".
int watermarkPositionChoiceIndex(uint64_t mask);
QString watermarkPositionSummary(uint64_t mask);
// The opacity a slider value 0..100 stands for (0.35 outside 0..1).
double watermarkOpacityForSliderValue(int value);

struct WatermarkEditorError {
  int code = 0;  // 1 text length, 2 image missing
  QString message;
};

// What the editor's controls show for the selected preset.
struct WatermarkEditorFields {
  int kind = 0;
  int positionIndex = 9;
  int sliderValue = 35;
  QString text;
};

class WatermarkEditingCopy {
 public:
  explicit WatermarkEditingCopy(QList<annotation::VexmoraWatermarkPreset> presets) : presets_(std::move(presets)) {}

  QList<annotation::VexmoraWatermarkPreset>& presets() { return presets_; }
  int selectedIndex() const { return selected_; }
  bool hasSelection() const { return selected_ >= 0 && selected_ < presets_.size(); }
  void clampSelection();
  QSet<QString>& pendingImagePaths() { return pending_; }

  // Kind, position and opacity go in before the checks, also when one fails.
  std::optional<WatermarkEditorError> commit(const WatermarkEditorFields& fields);
  std::optional<WatermarkEditorError> select(int index, const WatermarkEditorFields& fields);
  // "最多只能设置 6 个水印" when full.
  std::optional<WatermarkEditorError> add(const WatermarkEditorFields& fields);
  // Refused (no error) when only one preset is left or the index is not valid.
  std::optional<WatermarkEditorError> remove(int index, const WatermarkEditorFields& fields, bool* removed);
  // A newly imported image for the selected preset.
  void useImage(const QString& managedPath);

 private:
  QList<annotation::VexmoraWatermarkPreset> presets_;
  int selected_ = 0;
  QSet<QString> pending_;
};

// Texts of a list row: the label and the tool tip.
QString watermarkRowLabel(const annotation::VexmoraWatermarkPreset& preset);
QString watermarkRowToolTip(const annotation::VexmoraWatermarkPreset& preset);

}  // namespace vex::settings
