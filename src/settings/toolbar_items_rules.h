#pragma once
// The toolbar-items page's mask arithmetic over `ToolbarVisibleItems`.

#include <array>
#include <cstdint>
#include <optional>

namespace vex::settings {

inline constexpr int kToolbarItemRowCount = 19;

// Chinese checkbox titles in row order.
const std::array<const char*, kToolbarItemRowCount>& toolbarItemCheckboxTitles();

// The mask shown for a stored value (none stored: every row).
uint32_t toolbarVisibleItemsMask(std::optional<int64_t> stored);
// The value stored after row `tag` is switched on or off.
uint32_t toolbarMaskAfterToggle(std::optional<int64_t> stored, int tag, bool on);
// The value stored after a click on the select-all checkbox.
uint32_t toolbarMaskAfterSelectAll(std::optional<int64_t> stored);
// Every optional row is on once the old layout and the shell rule are applied.
bool toolbarMaskAllSelected(uint32_t mask);
// Required rows are always on and cannot be clicked.
bool toolbarRowIsRequired(int row);

}  // namespace vex::settings
