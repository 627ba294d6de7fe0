#pragma once
// The tray's custom-size submenu: a command to add a size, the fixed aspect
// ratios, logo and icon sizes, and the user's own sizes. The entries are
// plain data (tested as a table); the menu is filled from them.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

namespace vex::app {

struct CustomSizeItem {
  QString title;  // shown as it is (the sizes) or looked up (the groups)
  int64_t width = 0, height = 0;
  bool ratio = false;  // width:height units, else a fixed size in points
  bool operator==(const CustomSizeItem&) const = default;
};

struct CustomSizeGroup {
  QString title;  // Chinese, looked up when shown
  QString symbol, fallbackSymbol;
  std::vector<CustomSizeItem> items;
};

// The three fixed groups, in menu order.
const std::vector<CustomSizeGroup>& fixedCustomSizeGroups();
// The stored CustomSizePresets as menu items: dictionaries with integer "w"
// and "h" of at least 2, in stored order; anything else is skipped.
std::vector<CustomSizeItem> userCustomSizeItems(const QVariantList& presets);

struct CustomSizeMenuHooks {
  std::function<void()> addPreset;
  std::function<void(int64_t ratioWidth, int64_t ratioHeight)> startRatioCapture;
  std::function<void(double width, double height)> startSizeCapture;
};

// Empties the submenu and fills it again from the groups and `presets`.
void rebuildCustomSizeMenu(QMenu& menu, const QVariantList& presets, const CustomSizeMenuHooks& hooks);

}  // namespace vex::app
