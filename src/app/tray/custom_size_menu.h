#pragma once
// The tray's custom-size submenu: "Add Size...", the fixed aspect ratios,
// logo and icon sizes, and the user's own sizes (CustomSizePresets), refilled
// every time the tray menu opens.

#include <QVariantList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QMenu;

namespace vex::app {

struct CustomSizeMenuActions {
  std::function<void()> addCustomSizePreset;
  std::function<void(double width, double height)> startCustomSizeCapture;
  std::function<void(int64_t ratioWidth, int64_t ratioHeight)> startRatioCapture;
};

// The stored presets worth an item, in stored order: dictionaries whose
// integer "w" and "h" are both at least 2; anything else is skipped.
std::vector<std::pair<int64_t, int64_t>> usableCustomSizePresets(const QVariantList& stored);

// Empties `submenu` and fills it again; `stored` is the CustomSizePresets array.
void rebuildCustomSizeMenu(QMenu& submenu, const QVariantList& stored, const CustomSizeMenuActions& actions);

}  // namespace vex::app
