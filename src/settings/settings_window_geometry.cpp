#include "settings/settings_window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace vex::settings {

const std::array<const char*, kSettingsTabCount>& settingsTabTitles() {
  static const std::array<const char*, kSettingsTabCount> titles = {"通用", "OCR设置", "快捷键", "个性化设置", "翻译", "关于"};
  return titles;
}

const std::array<const char*, 2>& shortcutsSubTabTitles() {
  static const std::array<const char*, 2> titles = {"系统全局", "本应用内"};
  return titles;
}

const std::array<const char*, 3>& personalizationSubTabTitles() {
  static const std::array<const char*, 3> titles = {"水印管理", "贴纸管理", "标注工具栏"};
  return titles;
}

int settingsContentHeightForTab(int mainTab, int shortcutsSubTab, int personalizationSubTab, int globalRows,
                                int inAppRows) {
  globalRows = std::max(globalRows, 0);
  inAppRows = std::max(inAppRows, 0);
  switch (mainTab) {
    case kGeneralTab:
      return 614;
    case kOcrTab:
    case kTranslationTab:
      return 564;
    case kShortcutsTab:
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
  for (int row : requiredRowWidths) width = std::max(width, row + 2 * kSettingsTabInset);
  return width;
}

int settingsTabForSection(int section, int currentTab) {
  return section >= 0 && section < kSettingsTabCount ? section : currentTab;
}

SettingsArea settingsWindowOpening(int width, int height, const std::vector<SettingsArea>& areas) {
  if (areas.empty()) return {0, kSettingsTitleBarRoom, width, height};
  const auto holds = [&](const SettingsArea& a) { return a.width >= width && a.height >= height + kSettingsTitleBarRoom; };
  const auto found = std::find_if(areas.begin(), areas.end(), holds);
  if (found == areas.end()) {
    // Pages do not scroll: with no area tall enough the window keeps its size,
    // centred on the primary screen as before.
    const SettingsArea& a = areas.front();
    return {a.x + (a.width - width) / 2, a.y + (a.height - height) / 2 + kSettingsTitleBarRoom, width, height};
  }
  const SettingsArea& a = *found;
  // Centred with its title bar: the frame's top never above the area's.
  const int y = std::max(a.y + kSettingsTitleBarRoom, a.y + (a.height - height + kSettingsTitleBarRoom) / 2);
  return {a.x + (a.width - width) / 2, y, width, height};
}

}  // namespace vex::settings
