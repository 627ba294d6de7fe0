#pragma once
// The toolbar's vocabulary: one table of every action (its typed id, the name
// users, settings and outside callers know it by, its tip and its icon), the
// toolbar's button rows in order (the row number is also the bit of the
// stored `ToolbarVisibleItems`), the two whiteboard rows, the per-action usage
// guide, and the rule that turns the stored integer into the list of buttons
// shown. Plain constants and integer maths; no Qt. What an action does is in
// the controller's handler table (capture_toolbar_dispatch.cpp), keyed by the
// same id.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "annotation/model/toolbar_action.h"

namespace vex::toolbar {

using annotation::ToolbarActionId;
using annotation::ToolbarCommand;

struct ToolbarAction {
  std::string_view id;     // the action's name; for a numbered action the prefix of "<name><number>"
  std::string_view label;  // Chinese; shown through localizedText as the tip (empty: no tip)
  ToolbarActionId action = ToolbarActionId::None;
  std::string_view icon;   // the drawToolbarIcon identifier (empty: none)
  bool numbered = false;   // the name is followed by the command's value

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

// Every action's row, by id (ToolbarActionId::None has an empty row).
const ToolbarAction& toolbarActionRow(ToolbarActionId action);
// The name of an action ("copy"); empty for None.
std::string_view toolbarActionName(ToolbarActionId action);
// The name of a command: numbered actions carry their value ("badge-shape-3"),
// a device frame its identifier ("shell-iphone-15-pro").
std::string toolbarCommandName(const ToolbarCommand& command);
// The command a name stands for (button, picker, capture panel or variant
// names); nullopt for a name no action has, which callers ignore as before.
// A numbered name reads its leading digits as a C integer conversion does
// (anything else is 0).
std::optional<ToolbarCommand> toolbarCommandNamed(std::string_view name);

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
std::span<const ToolbarUsageGuideEntry> toolbarUsageGuide(ToolbarActionId action);

// The 12 tool actions after which the usage guide is refreshed.
bool isToolbarGuideToolAction(std::string_view action);
bool isToolbarGuideToolAction(ToolbarActionId action);

}  // namespace vex::toolbar
