#pragma once
// The variants of the toolbar actions that have them: how many, the value
// behind each cell of the strip, the command a click sends, the tip, the
// icon a cell draws, which cells are marked, and the strip's cell geometry.
//
// Strip points: x to the right from the strip's left edge, y down from its top.

#include <QRectF>

#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "toolbar/toolbar_action_table.h"

namespace vex::toolbar {

inline constexpr int kVariantColumns = 9;
inline constexpr int kVariantVisibleRowsMax = 3;
inline constexpr double kVariantStripWidth = 216;

// Variants of an action (Badge, Arrow, ...): 0 for actions without any.
// Watermark has the preset count when there are at least two presets.
int64_t variantCountForAction(ToolbarActionId action, int64_t watermarkVariantCount);
// The value behind cell `index`; -1 outside 0..count-1.
int64_t variantValueForAction(ToolbarActionId action, int64_t index, int64_t watermarkVariantCount);
// The command cell `index` (holding `value`) sends; none for the mosaic
// separator, a cell past the table or an action without variants.
std::optional<ToolbarCommand> variantCommand(ToolbarActionId action, int64_t index, int64_t value);
// The Chinese tip of a cell's command (look it up before showing it); empty
// when it has none.
std::string variantTipText(const ToolbarCommand& command);

// The icon a cell shows: the toolbar icon to draw and its variant index.
struct VariantIcon {
  std::string action;
  int64_t variantIndex = 0;
};
VariantIcon variantIconForCell(ToolbarActionId action, int64_t index, int64_t value);

// The mark: for Mosaic the current mode's cell and the current pattern's
// cell; otherwise the cell whose value is the selected variant.
bool variantCellMarked(ToolbarActionId action, int64_t index, int64_t value, int64_t selectedVariant,
                       int64_t mosaicMode, int64_t mosaicPattern);

struct VariantStripGeometry {
  int64_t count = 0;
  int64_t rows = 0;
  int64_t visibleRows = 0;
  int64_t largestScrollRow = 0;
  double height = 0;
};
VariantStripGeometry variantStripGeometry(int64_t count);
// The 18 x 18 cell of an item for a scroll row; empty when not visible.
QRectF variantCellRect(int64_t index, int64_t count, int64_t scrollRow);
// The item under a point (truncated to whole points); -1 for gaps and outside.
int64_t variantItemAtPoint(int64_t count, int64_t scrollRow, double x, double yBelowTop);
// The scroll row after one wheel event (positive delta: one row up).
int64_t variantScrollRowAfterWheel(int64_t count, int64_t scrollRow, double delta);

}  // namespace vex::toolbar
