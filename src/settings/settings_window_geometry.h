#pragma once
// The settings window's tabs and the content height each selected tab asks
// for. Plain data: the window, its tests and the self-test read the same table.

#include "app/placement/window_placement.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace vex::settings {

inline constexpr int kSettingsTabCount = 6;
inline constexpr int kSettingsWindowWidth = 500;
inline constexpr int kSettingsInitialHeight = 596;
inline constexpr int kSettingsMinimumHeight = 300;
inline constexpr int kSettingsMaximumHeight = 760;
inline constexpr int kSettingsTabInset = 8;

enum SettingsTab : int {
  kGeneralTab = 0,
  kOcrTab = 1,
  kShortcutsTab = 2,
  kPersonalizationTab = 3,
  kTranslationTab = 4,
  kAboutTab = 5,
};

// Chinese titles; they are also the tabs' identifiers.
const std::array<const char*, kSettingsTabCount>& settingsTabTitles();
const std::array<const char*, 2>& shortcutsSubTabTitles();
const std::array<const char*, 3>& personalizationSubTabTitles();

// Height of the content for the selected tabs (any index may be -1 or out of
// range); the width is always kSettingsWindowWidth.
int settingsContentHeightForTab(int mainTab, int shortcutsSubTab, int personalizationSubTab, int globalRows,
                                int inAppRows);

// Width of the window whose tab rows (and widest page) need the given widths:
// the design's width wherever every row fits in it, else as wide as the widest
// row needs.
int settingsWindowWidthForTabRows(std::initializer_list<int> requiredRowWidths);

// A screen's visible area, or the window's place on one (y down).
using SettingsArea = app::ScreenArea;
// Room kept above the window's content for a window manager's title bar,
// and on its sides for the frame's borders where a screen is narrower than it.
inline constexpr int kSettingsTitleBarRoom = app::kWindowTitleBarRoom;
inline constexpr int kSettingsFrameSideRoom = app::kWindowFrameSideRoom;

// Where a window of that content size opens, given the screens' visible
// areas (the primary screen's first): centred on the first area that holds
// it whole with its title bar. Where none does, it opens on the largest area,
// as tall as that area allows below its title bar and no wider than it; its
// pages then scroll, and it grows by `scrollBarWidth` for their scroll bar.
inline SettingsArea settingsWindowOpening(int width, int height, const std::vector<SettingsArea>& areas,
                                          int scrollBarWidth = 0) {
  return app::windowOpening(width, height, areas, scrollBarWidth);
}

// The window's new place when the selected tab asks for `height`: the design's
// height where `area` (the screen it is on) holds it, else as tall as the
// area allows (then `scrollBarWidth` wider, for the pages' scroll bar). The
// top edge stays unless the bottom would leave the area; the title bar stays
// inside it. `current` is the content's place, its title bar above it.
SettingsArea settingsWindowResized(const SettingsArea& current, int width, int height, const SettingsArea& area,
                                   int scrollBarWidth = 0);

// Widths of the tabs of a row `rowWidth` wide whose titles need
// `titleWidths`: all alike (the row shared evenly) where each is at least as
// wide as the widest title and `designTabWidth`; where the row is narrower,
// each tab as wide as its own title with the rest of the row shared evenly;
// where even that does not fit, each as wide as its title (the row scrolls).
std::vector<int> settingsTabWidths(int rowWidth, const std::vector<int>& titleWidths, int designTabWidth);

// Width the pages of a window designed `designWidth` wide are laid out at
// on `area`: the design's page width where the area holds the window with a
// page scroll bar beside it, else as wide as the area leaves, but never
// narrower than `leastPageWidth` (the page then scrolls sideways).
int settingsPageLayoutWidth(int designWidth, int leastPageWidth, const SettingsArea& area, int scrollBarWidth);

// The area a window of that content size opens on (see settingsWindowOpening).
inline SettingsArea settingsOpeningArea(int width, int height, const std::vector<SettingsArea>& areas) {
  return app::windowOpeningArea(width, height, areas);
}

// Section of a request to show the settings: a valid tab index is chosen,
// anything else keeps the current tab.
int settingsTabForSection(int section, int currentTab);

}  // namespace vex::settings
