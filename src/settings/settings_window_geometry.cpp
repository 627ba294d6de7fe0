/*
 * Works out the settings window's sizes as plain integers: the content height a tab asks for, the
 * widths of window, tabs and pages, and the place after a resize. Apart from constant title tables
 * nothing is kept between calls, so each result depends on the arguments alone. A tab change takes
 * its height from settingsContentHeightForTab, and settingsWindowResized then cuts that height to
 * the screen through fittedSize and moves the window back inside.
 */
#include "settings/settings_window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace vex::settings {

const std::array<const char*, kSettingsTabCount>& settingsTabTitles() {
  // The order must follow the SettingsTab values, since position is the tab index: "快捷键" at 2 is
  // kShortcutsTab.
  static const std::array<const char*, kSettingsTabCount> titles = {"通用", "OCR设置", "快捷键", "个性化设置", "翻译", "关于"};
  return titles;
}

const std::array<const char*, 2>& shortcutsSubTabTitles() {
  // Index 0 is the list of global slots, the one settingsContentHeightForTab sizes by globalRows.
  static const std::array<const char*, 2> titles = {"系统全局", "本应用内"};
  return titles;
}

const std::array<const char*, 3>& personalizationSubTabTitles() {
  static const std::array<const char*, 3> titles = {"水印管理", "贴纸管理", "标注工具栏"};
  return titles;
}

int settingsContentHeightForTab(int mainTab, int shortcutsSubTab, int personalizationSubTab, int globalRows,
                                int inAppRows) {
  // A negative row count is taken as no rows, so the shortcut heights never drop below 160 and
  // 184.
  globalRows = std::max(globalRows, 0);
  inAppRows = std::max(inAppRows, 0);
  switch (mainTab) {
    case kGeneralTab:
      return 614;
    case kOcrTab:
    case kTranslationTab:
      return 564;
    case kShortcutsTab:
      // The 28 per row must stay equal to kRowPitch in shortcuts_page.cpp. 15 global rows give 160
      // + 420 = 580, and 5 in-app rows give 184 + 140 = 324. Any sub-tab other than 0, -1
      // included, is sized as the in-app list.
      return shortcutsSubTab == 0 ? 160 + 28 * globalRows : 184 + 28 * inAppRows;
    case kPersonalizationTab:
      return personalizationSubTab == 2 ? 440 : 580;
    case kAboutTab:
      return 410;
    default:
      return 548;
  }
}

int settingsWindowWidthForTabRows(std::initializer_list<int> requiredRowWidths) {
  int width = kSettingsWindowWidth;
  // The inset counts on both sides: a row of 520 asks for 536, while rows up to 484 keep the 500
  // of the design.
  for (int row : requiredRowWidths) width = std::max(width, row + 2 * kSettingsTabInset);
  return width;
}

std::vector<int> settingsTabWidths(int rowWidth, const std::vector<int>& titleWidths, int designTabWidth) {
  const int count = int(titleWidths.size());
  if (count == 0) return {};
  // max_element is dereferenced here, which the return for an empty list above makes valid.
  const int widest = std::max(designTabWidth, *std::max_element(titleWidths.begin(), titleWidths.end()));
  // Integer division leaves the remainder unused at the row's end: 484 over 6 tabs gives 80 each
  // and 4 over.
  if (rowWidth / count >= widest) return std::vector<int>(titleWidths.size(), rowWidth / count);
  int needed = 0;
  for (int w : titleWidths) needed += w;
  // Titles of 100, 40 and 40 in a row of 240 cannot have 80 each; 60 is left over, so they become
  // 120, 60 and 60. Titles wider than the row together get a share of 0.
  const int share = std::max(0, rowWidth - needed) / count;
  std::vector<int> widths;
  for (int w : titleWidths) widths.push_back(w + share);
  return widths;
}

int settingsPageLayoutWidth(int designWidth, int leastPageWidth, const SettingsArea& area, int scrollBarWidth) {
  const int designPage = designWidth - 2 * kSettingsTabInset;
  const int room = area.width - 2 * kSettingsFrameSideRoom - 2 * kSettingsTabInset - std::max(0, scrollBarWidth);
  // The design's page width caps both sides. With a design page of 484 and room for 400, a least
  // width of 420 gives 420, and one of 600 gives 484.
  return std::max(std::min(designPage, room), std::min(leastPageWidth, designPage));
}

int settingsTabForSection(int section, int currentTab) {
  return section >= 0 && section < kSettingsTabCount ? section : currentTab;
}

namespace {

// The largest area (by its surface; the taller of two equal ones).
const SettingsArea& largestArea(const std::vector<SettingsArea>& areas) {
  const auto smaller = [](const SettingsArea& a, const SettingsArea& b) {
    // Multiplied in 64 bits, so large areas cannot overflow an int.
    const int64_t surfaceA = int64_t(a.width) * a.height, surfaceB = int64_t(b.width) * b.height;
    return surfaceA != surfaceB ? surfaceA < surfaceB : a.height < b.height;
  };
  // `areas` must not be empty, as the result of max_element is dereferenced unchecked.
  return *std::max_element(areas.begin(), areas.end(), smaller);
}

// The window's size on `area`: the content's height below the title bar's
// room, and the width the scroll bar adds where the pages scroll.
SettingsArea fittedSize(int width, int height, const SettingsArea& area, int scrollBarWidth) {
  const int room = std::max(1, area.height - kSettingsTitleBarRoom);
  const int widest = std::max(1, area.width - 2 * kSettingsFrameSideRoom);
  // Only the size is filled in; x and y stay 0 and the caller places the window. A height of 614
  // with room for 500 becomes 500, and only then is the scroll bar's width added.
  if (height <= room) return {0, 0, std::min(width, widest), height};
  return {0, 0, std::min(width + std::max(0, scrollBarWidth), widest), room};
}

}  // namespace

SettingsArea settingsOpeningArea(int width, int height, const std::vector<SettingsArea>& areas) {
  if (areas.empty()) return {0, 0, width, height + kSettingsTitleBarRoom};
  const auto holds = [&](const SettingsArea& a) { return a.width >= width && a.height >= height + kSettingsTitleBarRoom; };
  const auto found = std::find_if(areas.begin(), areas.end(), holds);
  return found != areas.end() ? *found : largestArea(areas);
}

SettingsArea settingsWindowOpening(int width, int height, const std::vector<SettingsArea>& areas, int scrollBarWidth) {
  if (areas.empty()) return {0, kSettingsTitleBarRoom, width, height};
  const SettingsArea a = settingsOpeningArea(width, height, areas);
  const SettingsArea size = fittedSize(width, height, a, scrollBarWidth);
  // Centred with its title bar: the frame's top never above the area's.
  const int y = std::max(a.y + kSettingsTitleBarRoom, a.y + (a.height - size.height + kSettingsTitleBarRoom) / 2);
  return {a.x + (a.width - size.width) / 2, y, size.width, size.height};
}

SettingsArea settingsWindowResized(const SettingsArea& current, int width, int height, const SettingsArea& area,
                                   int scrollBarWidth) {
  // Only x and y are read from `current`. The size comes from the wanted width and height again,
  // so scroll bar width added for an earlier tab does not pile up.
  const SettingsArea size = fittedSize(width, height, area, scrollBarWidth);
  int y = current.y;
  // The bottom inside the area, then the title bar inside it (which wins).
  y = std::min(y, area.y + area.height - size.height);
  y = std::max(y, area.y + kSettingsTitleBarRoom);
  // fittedSize has already kept the width within the side rooms, so the right and left limits
  // agree unless the area leaves less than one pixel; then the left one wins.
  int x = std::min(current.x, area.x + area.width - kSettingsFrameSideRoom - size.width);
  x = std::max(x, area.x + kSettingsFrameSideRoom);
  return {x, y, size.width, size.height};
}

}  // namespace vex::settings
