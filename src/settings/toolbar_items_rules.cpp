/*
 * Computes the toolbar visibility mask for display, for a toggled row and for select-all. The
 * stored value passes through normalizedToolbarVisibleMask before it is used, and row numbers
 * double as bit numbers.
 */
#include "settings/toolbar_items_rules.h"

#include "toolbar/toolbar_action_table.h"

namespace vex::settings {

using namespace vex::toolbar;

const std::array<const char*, kToolbarItemRowCount>& toolbarItemCheckboxTitles() {
  // The position is the bit number, so reordering titles would relabel existing stored masks.
  static const std::array<const char*, kToolbarItemRowCount> titles = {
      "步骤徽章", "箭头", "直线", "框选", "画笔", "马赛克", "橡皮擦", "文字", "贴纸", "水印",
      "文字识别", "翻译", "撤销", "重做", "贴图", "销毁（必选）", "保存", "带壳", "复制（必选）"};
  return titles;
}

uint32_t toolbarVisibleItemsMask(std::optional<int64_t> stored) { return normalizedToolbarVisibleMask(stored); }

uint32_t toolbarMaskAfterToggle(std::optional<int64_t> stored, int tag, bool on) {
  uint32_t mask = toolbarVisibleItemsMask(stored);
  // Tags 15 and 18 are required rows, so they and out-of-range tags change no bit. Switching tag 4
  // on sets 0x10.
  if (tag >= 0 && tag <= 17 && tag != 15) {
    if (on) mask |= 1u << tag;
    else mask &= ~(1u << tag);
  }
  return normalizedToolbarVisibleMask(static_cast<int64_t>(mask));
}

uint32_t toolbarMaskAfterSelectAll(std::optional<int64_t> stored) {
  const uint32_t mask = toolbarVisibleItemsMask(stored);
  // If even one optional bit is missing, everything is switched on; otherwise only the
  // always-shown items remain.
  return (mask & kToolbarOptionalItemsMask) == kToolbarOptionalItemsMask ? kToolbarAlwaysShownMask
                                                                          : kToolbarAllItemsMask;
}

bool toolbarMaskAllSelected(uint32_t mask) {
  return (normalizedToolbarVisibleMask(static_cast<int64_t>(mask)) & kToolbarOptionalItemsMask) ==
         kToolbarOptionalItemsMask;
}

bool toolbarRowIsRequired(int row) { return row == 15 || row == 18; }

}  // namespace vex::settings
