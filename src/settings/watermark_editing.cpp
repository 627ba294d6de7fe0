/*
 * Holds the editing rules for a list of watermark presets and the texts that describe them. The
 * editor's fields are written into the selected preset by commit, which runs before the selection
 * moves to another preset or a new one is added. Image paths that are replaced, removed or newly
 * chosen are gathered in pending_; no file is deleted here. Positions are a nine-bit mask,
 * converted to and from the index of a choice list.
 */
#include "settings/watermark_editing.h"

#include "app/text/localized_text.h"

#include <QFileInfo>

#include <bit>

namespace vex::settings {

using annotation::VexmoraWatermarkPreset;

const std::array<WatermarkPositionChoice, 10>& watermarkPositionChoices() {
  // Bit number is row * 3 + column on a 3 by 3 grid: 0x020 is bit 5, so row 1, column 2. The list
  // isn't in bit order, and its first and last entries are relied on by index elsewhere in this
  // code.
  static const std::array<WatermarkPositionChoice, 10> choices = {{{"平铺", 0x1FF},
                                                                   {"左上", 0x001},
                                                                   {"左", 0x008},
                                                                   {"左下", 0x040},
                                                                   {"顶部", 0x002},
                                                                   {"中", 0x010},
                                                                   {"底部", 0x080},
                                                                   {"右", 0x020},
                                                                   {"右上", 0x004},
                                                                   {"右下", 0x100}}};
  return choices;
}

const std::array<const char*, 9>& watermarkCellNames() {
  // In bit order, unlike the choices above, so a bit number can index it directly.
  static const std::array<const char*, 9> names = {"左上", "上中", "右上", "左中", "居中",
                                                   "右中", "左下", "下中", "右下"};
  return names;
}

int watermarkPositionChoiceIndex(uint64_t mask) {
  const auto& choices = watermarkPositionChoices();
  for (int i = 0; i < int(choices.size()); ++i)
    if (choices[i].mask == mask) return i;
  const uint64_t cells = mask & 0x1FF;
  if (cells == 0) return 9;
  // Keeps only the lowest set bit: 0x120 becomes 0x020, which is choice 7. Masks of several cells
  // have no entry of their own, apart from the full one, so they are represented by their first
  // cell. No cell at all gives 9.
  const uint64_t lowest = cells & (~cells + 1);
  for (int i = 1; i < int(choices.size()); ++i)
    if (choices[i].mask == lowest) return i;
  return 9;
}

QString watermarkPositionSummary(uint64_t mask) {
  if (mask == 0x1FF) return QStringLiteral("平铺");
  const int count = std::popcount(mask & 0x1FF);
  // With a single bit set, the count of trailing zeros is its cell number: 0x020 gives 5.
  if (count == 1) return QString::fromUtf8(watermarkCellNames()[std::countr_zero(mask & 0x1FF)]);
  return QStringLiteral("%1 个位置").arg(count);
}

double watermarkOpacityForSliderValue(int value) {
  const double opacity = value / 100.0;
  // Out-of-range values fall back to 0.35 rather than to the nearest end, so 150 gives 0.35 and
  // not 1.
  return opacity >= 0.0 && opacity <= 1.0 ? opacity : 0.35;
}

void WatermarkEditingCopy::clampSelection() {
  if (selected_ < 0) selected_ = 0;
  // Checked after the lower bound, so an empty list ends with -1, meaning nothing is selected.
  if (selected_ >= presets_.size()) selected_ = int(presets_.size()) - 1;
}

// Kind, position and opacity are written even when an error is returned. Invalid text is not: the
// preset keeps its earlier text.
std::optional<WatermarkEditorError> WatermarkEditingCopy::commit(const WatermarkEditorFields& f) {
  if (!hasSelection()) return std::nullopt;
  VexmoraWatermarkPreset& preset = presets_[selected_];
  preset.kind = f.kind == 1 ? annotation::kWatermarkKindImage : annotation::kWatermarkKindText;
  const auto& choices = watermarkPositionChoices();
  preset.positions = f.positionIndex >= 0 && f.positionIndex < int(choices.size()) ? choices[f.positionIndex].mask
                                                                                     : choices[9].mask;
  preset.opacity = watermarkOpacityForSliderValue(f.sliderValue);
  if (preset.kind == annotation::kWatermarkKindImage) {
    if (!preset.imagePath.isEmpty()) return std::nullopt;
    return WatermarkEditorError{2, QStringLiteral("请先选择图片水印")};
  }
  const QString text = f.text.trimmed();
  // Measured after trimming, so blanks alone are refused. QString counts UTF-16 units, so a
  // character outside the basic plane, such as many emoji, counts as two.
  if (text.size() >= 1 && text.size() <= 64) {
    preset.text = text;
    return std::nullopt;
  }
  return WatermarkEditorError{1, QStringLiteral("文本水印须为 1–64 个字符")};
}

std::optional<WatermarkEditorError> WatermarkEditingCopy::select(int index, const WatermarkEditorFields& f) {
  if (index < 0 || index >= presets_.size()) return WatermarkEditorError{};
  // Choosing the current preset again succeeds without committing the fields.
  if (index == selected_) return std::nullopt;
  if (auto error = commit(f)) return error;
  selected_ = index;
  return std::nullopt;
}

std::optional<WatermarkEditorError> WatermarkEditingCopy::add(const WatermarkEditorFields& f) {
  // Committed before the limit is checked, so the edits are kept even when the list is already
  // full.
  if (auto error = commit(f)) return error;
  if (presets_.size() >= kMaximumWatermarkPresets) return WatermarkEditorError{0, QStringLiteral("最多只能设置 6 个水印")};
  presets_.append(VexmoraWatermarkPreset{});
  selected_ = int(presets_.size()) - 1;
  return std::nullopt;
}

std::optional<WatermarkEditorError> WatermarkEditingCopy::remove(int index, const WatermarkEditorFields& f,
                                                                 bool* removed) {
  *removed = false;
  // The last remaining preset can't be removed. This refusal returns no error, so callers must
  // look at removed to learn whether anything happened.
  if (presets_.size() < 2 || index < 0 || index >= presets_.size()) return std::nullopt;
  // Edits of the preset being deleted are dropped with it.
  if (index != selected_) {
    if (auto error = commit(f)) return error;
  }
  // The path has to be noted before removeAt, which destroys the preset that holds it.
  if (!presets_[index].imagePath.isEmpty()) pending_.insert(presets_[index].imagePath);
  presets_.removeAt(index);
  // Selects the preset that moved into the gap, or the new last one: removing index 2 of three
  // selects 1.
  selected_ = std::min(index, int(presets_.size()) - 1);
  *removed = true;
  return std::nullopt;
}

void WatermarkEditingCopy::useImage(const QString& managedPath) {
  if (!hasSelection()) return;
  VexmoraWatermarkPreset& preset = presets_[selected_];
  // Both the replaced path and the new one are recorded, the old one before it is overwritten.
  if (!preset.imagePath.isEmpty()) pending_.insert(preset.imagePath);
  preset.kind = annotation::kWatermarkKindImage;
  preset.imagePath = managedPath;
  pending_.insert(managedPath);
}

namespace {
QString kindText(const VexmoraWatermarkPreset& p) {
  return app::localizedText(p.kind == 1 ? QStringLiteral("图片") : QStringLiteral("文本"));
}
QString nameText(const VexmoraWatermarkPreset& p) {
  if (p.kind == 1)
    return p.imagePath.isEmpty() ? app::localizedText(QStringLiteral("未选择图片")) : QFileInfo(p.imagePath).fileName();
  return p.text.isEmpty() ? QStringLiteral("Vexmora") : p.text;
}
// The summary as the user reads it.
QString shownPositionSummary(uint64_t mask) {
  const int count = std::popcount(mask & 0x1FF);
  // The count is passed as an argument so that the sentence can be translated as a pattern. The
  // full mask and single cells have fixed names and are looked up whole.
  if (mask != 0x1FF && count != 1) return app::localizedFormattedText(QStringLiteral("%lu 个位置"), {qulonglong(count)});
  return app::localizedText(watermarkPositionSummary(mask));
}
}  // namespace

QString watermarkRowLabel(const VexmoraWatermarkPreset& p) {
  // An image row shows just its file name, while a text row is prefixed with its kind. The tooltip
  // gives the kind for both.
  return p.kind == 1 ? nameText(p) : kindText(p) + QStringLiteral(" · ") + nameText(p);
}

QString watermarkRowToolTip(const VexmoraWatermarkPreset& p) {
  return kindText(p) + QStringLiteral(" · ") + nameText(p) + QStringLiteral(" · ") + shownPositionSummary(p.positions);
}

}  // namespace vex::settings
