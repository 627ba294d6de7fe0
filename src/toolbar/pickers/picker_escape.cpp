/*
 * Tests the open flags from the innermost picker outwards and returns the first one set, so the
 * order of the tests is the closing order.
 */
#include "toolbar/pickers/picker_escape.h"

namespace vex::toolbar {

PickerClosedByEscape pickerClosedByEscape(const OpenPickers& open) {
  if (open.fontList) return PickerClosedByEscape::FontList;
  if (open.colourGrid) return PickerClosedByEscape::ColourGrid;
  if (open.stickerGrid) return PickerClosedByEscape::StickerGrid;
  if (open.variantStrip) return PickerClosedByEscape::VariantStrip;
  if (open.whiteboardBackground) return PickerClosedByEscape::WhiteboardBackground;
  return PickerClosedByEscape::None;
}

}  // namespace vex::toolbar
