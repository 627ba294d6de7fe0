#pragma once
// The toolbar's vocabulary: the ordered action table (the row number is also
// the bit of the stored `ToolbarVisibleItems`), the two whiteboard rows, the
// per-action usage guide, and the rule that turns the stored integer into the
// list of buttons shown. Plain constants and integer maths; no Qt.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vex::toolbar {

struct ToolbarAction {
  std::string_view id;     // sent when the button is clicked
  std::string_view label;  // Chinese; shown through localizedText as the tip

  friend bool operator==(const ToolbarAction&, const ToolbarAction&) = default;
};

inline constexpr int kToolbarActionCount = 19;
inline constexpr uint32_t kToolbarAllItemsMask = 0x7FFFF;
inline constexpr uint32_t kToolbarAlwaysShownMask = 0x48000;  // "delete" and "copy"
inline constexpr uint32_t kToolbarOptionalItemsMask = 0x37FFF;
inline constexpr char kToolbarVisibleItemsKey[] = "ToolbarVisibleItems";
inline constexpr char kToolbarUsageGuideEnabledKey[] = "ToolbarUsageGuideEnabled";

// Rows 0..18 in toolbar order.
std::span<const ToolbarAction> toolbarActionTable();
// "whiteboard-clear", then "whiteboard-background".
std::span<const ToolbarAction> whiteboardToolbarActions();
// The row with this identifier (table or whiteboard rows), if any.
std::optional<ToolbarAction> toolbarActionWithId(std::string_view id);

// The normalised visibility mask: nullopt = no stored value (every row).
// Converts the older layout (bit 20), adds "shell" where that layout lacked
// it, drops bits above 18 and forces "delete" and "copy" on.
uint32_t normalizedToolbarVisibleMask(std::optional<int64_t> stored);

// The buttons shown, in left-to-right order, for a normalised mask. With
// whiteboard the two whiteboard rows come first and "ocr"/"translate" never
// appear.
std::vector<ToolbarAction> visibleToolbarItemsForMask(uint32_t mask, bool whiteboard);

struct ToolbarUsageGuideEntry {
  std::string_view key;   // gesture or key combination, drawn as a key cap
  std::string_view text;  // what it does
};
// The guide rows of an action, in order; empty for "shell" and unknown ids.
std::span<const ToolbarUsageGuideEntry> toolbarUsageGuide(std::string_view action);

// The 12 tool actions after which the usage guide is refreshed.
bool isToolbarGuideToolAction(std::string_view action);

}  // namespace vex::toolbar
