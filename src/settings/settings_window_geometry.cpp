#include "settings/settings_window_geometry.h"

#include <algorithm>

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

}  // namespace vex::settings
