// The settings window's plain rules: window heights per tab, the history
// limits' whole-field integers, the sensitivity steps, shortcut recording
// (reserved keys, conflicts, trial registration, roll-back) and the toolbar
// item masks.

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include "settings/general_page_rules.h"
#include "settings/ocr_settings_rules.h"
#include "settings/settings_window_geometry.h"
#include "settings/shortcut_recording_rules.h"
#include "settings/toolbar_items_rules.h"
#include "support/memory_shortcut_store.h"

namespace settings_rules_test {

namespace {

using namespace vex::settings;
using vex::app::MemoryShortcutStore;

// Checks the settings rules as plain calls, with no window opened. The geometry tests pass sizes
// and screen areas and compare the resulting widths, heights or rectangles. The shortcut tests run
// combinations against a MemoryShortcutStore, which holds the settings, and a FakeRegistrations,
// which logs the calls made to the system and gives the answers a test has set; the order in that
// log is part of what is checked. Global shortcut rows count from 0 and in-app rows from 100. The
// toolbar and OCR tests go from stored or typed values to what the page shows or saves.
TEST(SettingsWindowGeometry, ContentHeightPerSelectedTab) {
  struct Row {
    int tab, shortcutsSub, personalizationSub, globalRows, inAppRows, height;
  };
  // The shortcut heights fit 28 points a row: 160 + 15 * 28 = 580 for the global list and 184 + 5
  // * 28 = 324 for the in-app list. A negative row count is taken as no rows, leaving 160 and 184.
  // Tabs outside 0 to 5 get 548.
  const Row rows[] = {
      {0, 0, 0, 15, 5, 614},  {1, 0, 0, 15, 5, 564},  {4, 1, 2, 15, 5, 564}, {2, 0, 0, 15, 5, 580},
      {2, 1, 0, 15, 5, 324},  {2, -1, 0, 15, 5, 324}, {3, 0, 2, 15, 5, 440}, {3, 0, 0, 15, 5, 580},
      {3, 0, 1, 15, 5, 580},  {5, 0, 0, 15, 5, 410},  {6, 0, 0, 15, 5, 548}, {-1, 0, 0, 15, 5, 548},
      {2, 0, 0, -3, 5, 160},  {2, 1, 0, 15, -1, 184},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(settingsContentHeightForTab(r.tab, r.shortcutsSub, r.personalizationSub, r.globalRows, r.inAppRows),
              r.height)
        << r.tab << "/" << r.shortcutsSub << "/" << r.personalizationSub;
  }
}

TEST(SettingsWindowGeometry, WindowWidensOnlyForATabRowThatDoesNotFit) {
  struct Row {
    std::initializer_list<int> rows;
    int width;
  };
  // The width is the widest row plus 16, and at least 500: 484 still gives 500, 485 gives 501.
  // With no rows at all the minimum stands.
  const Row cases[] = {
      {{456, 152, 228}, 500}, {{484, 152, 228}, 500}, {{485, 152, 228}, 501},
      {{660, 200, 300}, 676}, {{400, 520, 300}, 536}, {{}, 500},
  };
  for (const Row& c : cases) EXPECT_EQ(settingsWindowWidthForTabRows(c.rows), c.width);
}

// At scale 2 a 1080p monitor is 960 x 540 points beside a 4K one of 1920 x
// 1080: the window opens whole on a screen that holds it with its title bar.
// Where none does (a netbook's 1024 x 600, a 1280 x 720 monitor at scale 2)
// it opens on the largest screen as tall as that allows, wider by the pages'
// scroll bar, and never wider than the screen.
TEST(SettingsWindowGeometry, OpensWholeOnAScreenThatHoldsItElseOnTheLargest) {
  // Areas are x, y, width and height. The second screens start at x 960, so a result also shows
  // whether the screen's own offset was added.
  const SettingsArea small{0, 0, 960, 540}, large{960, 0, 1920, 1080}, full{0, 0, 1920, 1080};
  const SettingsArea wide{960, 0, 1280, 600}, netbook{0, 0, 1024, 600}, scaled720{0, 0, 640, 360};
  struct Case {
    const char* name;
    int width, height, scrollBar;
    std::vector<SettingsArea> areas;
    // The window is centred below 40 points kept for the title bar: on 1920 x 1080, x is (1920 -
    // 500) / 2 = 710 and y is 40 + (1080 - 40 - 614) / 2 = 253. On the 480-wide screen 4 points
    // stay free on each side, which leaves 472.
    SettingsArea opened;
  } cases[] = {
      {"centred on the primary screen that holds it", 500, 614, 12, {full}, {710, 253, 500, 614}},
      {"on the screen beside that holds it", 521, 614, 12, {small, large}, {1659, 253, 521, 614}},
      {"none holds it: on the largest, as tall as it allows", 707, 614, 15, {small, wide}, {1239, 40, 722, 560}},
      {"a netbook", 500, 614, 12, {netbook}, {256, 40, 512, 560}},
      {"1280 x 720 at scale 2", 500, 614, 12, {scaled720}, {64, 40, 512, 320}},
      {"a screen narrower than the window", 500, 614, 10, {{0, 0, 480, 400}}, {4, 40, 472, 360}},
      {"a tab lower than the screen keeps its height", 500, 324, 12, {{0, 0, 640, 400}}, {70, 58, 500, 324}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scroll bar widens the window only when the height is cut: 500 becomes 512 on the
    // netbook, while the 324-high tab keeps 500.
    const SettingsArea opened = settingsWindowOpening(c.width, c.height, c.areas, c.scrollBar);
    EXPECT_EQ(opened, c.opened) << opened.x << "," << opened.y << " " << opened.width << "x" << opened.height;
    // Whole on one of the areas, its title bar too.
    const bool whole = std::any_of(c.areas.begin(), c.areas.end(), [&](const SettingsArea& a) {
      return opened.x >= a.x && opened.x + opened.width <= a.x + a.width && opened.y - kSettingsTitleBarRoom >= a.y &&
             opened.y + opened.height <= a.y + a.height;
    });
    EXPECT_TRUE(whole) << "not whole on a screen";
  }
}

// A tab chosen later: the design's height where the screen holds it, the top
// edge kept unless the bottom would leave the screen, the title bar on it.
TEST(SettingsWindowGeometry, ResizedForATabKeepsItsTopEdgeWhileTheScreenHoldsIt) {
  const SettingsArea full{0, 0, 1920, 1080}, small{0, 0, 1024, 700}, scaled720{0, 0, 640, 360};
  struct Case {
    const char* name;
    SettingsArea current;
    int height;
    SettingsArea area;
    // When the bottom would leave the screen, the window moves up just enough: 700 - 614 = 86. Off
    // the right edge it moves left to 1024 - 4 - 500 = 520. A top edge at 10 comes down to 40 to
    // leave room for the title bar.
    SettingsArea resized;
  } cases[] = {
      {"General to About", {710, 253, 500, 614}, 410, full, {710, 253, 500, 410}},
      {"About to General", {710, 253, 500, 410}, 614, full, {710, 253, 500, 614}},
      {"the bottom would leave the screen", {262, 300, 500, 410}, 614, small, {262, 86, 500, 614}},
      {"a screen too low: as tall as it allows", {64, 40, 512, 320}, 580, scaled720, {64, 40, 512, 320}},
      {"off the right edge", {700, 100, 500, 410}, 410, small, {520, 100, 500, 410}},
      {"the title bar above the screen", {262, 10, 500, 410}, 410, small, {262, 40, 500, 410}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The width passed is the design's 500 and not the current one. On the low screen the 12 for
    // the scroll bar is added to it again, so a window already 512 wide stays at 512 and does not
    // grow with each tab change.
    const SettingsArea resized = settingsWindowResized(c.current, 500, c.height, c.area, 12);
    EXPECT_EQ(resized, c.resized) << resized.x << "," << resized.y << " " << resized.width << "x" << resized.height;
  }
}

// Six tabs whose widest title needs 115: even where the row holds six of
// them, else each its title's width and an even share of what is left, and
// never narrower than its title (the row scrolls then).
TEST(SettingsWindowGeometry, TabsShareTheRowEvenlyOrTakeTheirTitlesWidths) {
  // The titles add up to 520. In a row of 616 the 96 left over give each tab 16 more, so 70
  // becomes 86.
  const std::vector<int> titles = {70, 100, 85, 115, 85, 65};
  struct Case {
    const char* name;
    int rowWidth;
    std::vector<int> widths;
  } cases[] = {
      {"room for six of the widest", 691, {115, 115, 115, 115, 115, 115}},
      {"wider than needed", 720, {120, 120, 120, 120, 120, 120}},
      {"narrower: each its title and a share", 616, {86, 116, 101, 131, 101, 81}},
      {"just the titles", 520, {70, 100, 85, 115, 85, 65}},
      {"narrower than the titles", 400, {70, 100, 85, 115, 85, 65}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settingsTabWidths(c.rowWidth, titles, 76), c.widths);
  }
  // Short titles keep the design's width while the row holds it.
  EXPECT_EQ(settingsTabWidths(484, {40, 50}, 76), (std::vector<int>{242, 242}));
  // The last argument, 76, is the least width for even tabs. Two of them need 152, more than 140,
  // so each tab takes its title and half of the remaining 50: 40 + 25 and 50 + 25.
  EXPECT_EQ(settingsTabWidths(140, {40, 50}, 76), (std::vector<int>{65, 75}));
}

// The pages' layout width: the design's where the screen holds the window
// with a scroll bar, else what the screen leaves beside the frame, the
// insets and the scroll bar, never below the least a page needs.
TEST(SettingsWindowGeometry, PagesAreLaidOutAsWideAsTheScreenLeaves) {
  struct Case {
    const char* name;
    int designWidth, leastPageWidth;
    SettingsArea area;
    // A page is 16 narrower than the window, so 707 gives 691. On a 640-wide screen 8 points at
    // the edges, the 16 and a scroll bar of 15 come off, leaving 601. At 730 the same sum gives
    // exactly 691.
    int pageWidth;
  } cases[] = {
      {"a wide screen", 707, 484, {0, 0, 1920, 1080}, 691},
      {"1280 x 720 at scale 2", 707, 484, {0, 0, 640, 360}, 601},
      {"just wide enough", 707, 484, {0, 0, 730, 360}, 691},
      {"narrower than the least page", 707, 540, {0, 0, 512, 300}, 540},
      {"the design itself is the least", 500, 484, {0, 0, 400, 300}, 484},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The least width wins over the screen: 512 - 39 = 473 is below 540, so 540 is returned and
    // the page is wider than the space for it.
    EXPECT_EQ(settingsPageLayoutWidth(c.designWidth, c.leastPageWidth, c.area, 15), c.pageWidth);
  }
}

TEST(SettingsWindowGeometry, SectionChoosesAValidTabOnly) {
  EXPECT_EQ(settingsTabForSection(0, 3), 0);
  EXPECT_EQ(settingsTabForSection(5, 0), 5);
  // Sections 0 to 5 name a tab. One past the end, like a negative one, returns the second
  // argument, the tab already chosen.
  EXPECT_EQ(settingsTabForSection(6, 2), 2);
  EXPECT_EQ(settingsTabForSection(-1, 4), 4);
  EXPECT_STREQ(settingsTabTitles()[2], "快捷键");
  EXPECT_STREQ(personalizationSubTabTitles()[2], "标注工具栏");
}

TEST(GeneralPageRules, WholeFieldIntegers) {
  struct Row {
    const char* text;
    int64_t maximum;
    std::optional<int64_t> value;
  };
  // Accepted values run from 1 to the maximum, both included. Blanks around the number and a
  // leading plus are allowed; blanks inside it, a fraction or trailing text refuse the whole
  // field. A number too long for 64 bits gives no value either and is not clamped to the maximum.
  const Row rows[] = {
      {"30", 365, 30},       {"365", 365, 365},      {"366", 365, std::nullopt}, {"0", 365, std::nullopt},
      {"", 365, std::nullopt}, {"   ", 365, std::nullopt}, {"30 days", 365, std::nullopt},
      {"3.5", 365, std::nullopt}, {" 42 ", 10000, 42}, {"\t42\n", 10000, 42}, {"42a", 10000, std::nullopt},
      {"-5", 10000, std::nullopt}, {"+7", 10000, 7}, {"10000", 10000, 10000}, {"10001", 10000, std::nullopt},
      {"99999999999999999999999", 10000, std::nullopt}, {"- 5", 10000, std::nullopt}, {"4 2", 10000, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(parseWholeFieldInteger(r.text, r.maximum), r.value) << '"' << r.text << '"';
}

TEST(GeneralPageRules, SensitivityStepsAndTexts) {
  // Stored values outside 0 to 2 are shown as the middle step, so the text lookup gets a valid
  // step whatever was saved.
  const std::pair<int64_t, const char*> rows[] = {{0, "低"}, {1, "中"}, {2, "高"}, {7, "中"}, {-1, "中"}};
  for (const auto& [stored, text] : rows) {
    EXPECT_STREQ(recognitionStabilityText(normalizedRecognitionStability(stored)), text) << stored;
  }
}

// The system's side, recorded: which calls came and what it answers.
class FakeRegistrations : public ShortcutRegistrations {
 public:
  void unregisterShortcutAtIndex(int slot) override { calls.push_back("unregister " + std::to_string(slot)); }
  bool registerShortcutAtIndex(int slot) override {
    calls.push_back("register " + std::to_string(slot));
    // With no answers prepared, registration succeeds. Prepared answers are used up in order, one
    // per call.
    return registerAnswers.empty() ? true : takeFirst(registerAnswers);
  }
  bool registerTrial(uint32_t, uint32_t) override {
    calls.push_back("trial");
    // Counted even when the trial is refused, so trialsHeld returns to 0 only if the code under
    // test calls unregisterTrial after a refusal as well.
    ++trialsHeld;
    return trialGranted;
  }
  bool unregisterTrial() override {
    calls.push_back("untrial");
    // Reset even when the answer is that the release failed: the count shows that the release was
    // asked for, not that it worked.
    trialsHeld = 0;
    return trialReleased;
  }
  // The list must not be empty, which registerShortcutAtIndex checks before the call. The answer
  // is copied into a bool before erase, because front() of a vector<bool> may return a proxy into
  // the storage.
  static bool takeFirst(std::vector<bool>& answers) {
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<std::string> calls;
  std::vector<bool> registerAnswers;
  bool trialGranted = true, trialReleased = true;
  int trialsHeld = 0;
};

// One bit each, so modifiers combine with |. The row names below say Ctrl where the mask is kCmd.
constexpr uint32_t kCmd = 0x100, kShift = 0x200, kOpt = 0x800, kCtl = 0x1000;
constexpr uint32_t kKeyK = 40, kKeyZ = 6, kKeyF5 = 96, kKeyV = 9;

ShortcutRefusal text(const char* t) { return {ShortcutRefusal::Kind::Text, t, {}}; }
// A conflict carries the other slot's title and leaves the text empty, while text() does the
// reverse. Refusals are compared whole, so the unused field has to stay empty too.
ShortcutRefusal owner(const char* title) { return {ShortcutRefusal::Kind::ConflictWithSlot, {}, title}; }

TEST(ShortcutRecording, RefusalsLeaveTheSlotAsItWas) {
  // Taken from the app's own defaults, so the conflict rows still collide if a default combination
  // changes. The expected titles are tied to the slot numbers 3 and 0 and the in-app slot 0.
  const uint32_t fixedKey = vex::app::defaultHotkeyKeyCode(3), fixedMods = vex::app::defaultHotkeyModifiers(3);
  const uint32_t regionKey = vex::app::defaultHotkeyKeyCode(0), regionMods = vex::app::defaultHotkeyModifiers(0);
  const uint32_t undoKey = vex::app::defaultInAppShortcutKeyCode(0), undoMods = vex::app::defaultInAppShortcutModifiers(0);
  struct Row {
    const char* name;
    int index;
    uint32_t key, mods;
    ShortcutRefusal refusal;
  };
  // Global slots end at 14 and in-app rows at 104, so 15 and 105 are the first invalid indexes.
  // Conflicts are looked for across both groups, in either direction.
  const Row rows[] = {
      {"Ctrl+V on a global row", 0, kKeyV, kCmd, text("不能使用 ⌘V，会破坏系统粘贴")},
      {"Ctrl+V on an in-app row", 100, kKeyV, kCmd, text("不能使用 ⌘V，会破坏系统粘贴")},
      {"a letter alone, global", 9, kKeyK, 0, text("全局快捷键需要至少一个修饰键（F1–F24 除外）")},
      {"another global slot's keys", 0, fixedKey, fixedMods, owner("固定形状")},
      {"an in-app slot's keys on a global row", 9, undoKey, undoMods, owner("撤销")},
      {"a global slot's keys on an in-app row", 103, regionKey, regionMods, owner("框选截图")},
      {"the fixed Delete slot's keys", 101, 51, 0, owner("删除")},
      {"beyond the in-app slots", 105, kKeyK, kCmd, text("快捷键索引无效")},
      {"the fixed Delete row", 102, kKeyK, kCmd, text("删除固定为 Delete，不能自定义")},
      {"Esc on an in-app row", 100, kKeyCodeEscape, 0, text("Esc 固定用于退出截图")},
      {"a global index beyond the slots", 15, kKeyK, kCmd, text("快捷键索引无效")},
  };
  for (const Row& r : rows) {
    MemoryShortcutStore store;
    FakeRegistrations sys;
    EXPECT_EQ(applyShortcutCombination(store, sys, r.index, r.key, r.mods), r.refusal) << r.name;
    EXPECT_EQ(store.synchronizeCount(), 0) << r.name;
    // An empty log means the refusal came before the slot was unregistered, so the shortcut in use
    // never stopped working.
    EXPECT_TRUE(sys.calls.empty()) << r.name;
  }
}

TEST(ShortcutRecording, AcceptedCombinationsAreStoredAndRegistered) {
  struct Row {
    const char* name;
    int index;
    uint32_t key, mods;
    std::vector<std::string> calls;
  };
  // A global slot gives up its own registration, tries the new combination, releases the trial and
  // only then registers for good. An in-app row makes the trial but ends there, with no
  // registration of its own. It also takes a plain letter, which a global row refuses.
  const Row rows[] = {
      {"F5 alone on the scale ruler", 9, kKeyF5, 0, {"unregister 9", "trial", "untrial", "register 9"}},
      {"Ctrl+Alt+K for the region capture", 0, kKeyK, kCmd | kOpt, {"unregister 0", "trial", "untrial", "register 0"}},
      {"plain Z for undo", 100, kKeyZ, 0, {"trial", "untrial"}},
  };
  for (const Row& r : rows) {
    MemoryShortcutStore store;
    FakeRegistrations sys;
    EXPECT_EQ(applyShortcutCombination(store, sys, r.index, r.key, r.mods), std::nullopt) << r.name;
    EXPECT_EQ(sys.calls, r.calls) << r.name;
    if (r.index < 100) {
      EXPECT_TRUE(vex::app::hotkeySlotEnabled(store, r.index));
      EXPECT_EQ(vex::app::hotkeySlotKeyCode(store, r.index), r.key);
      EXPECT_EQ(vex::app::hotkeySlotModifiers(store, r.index), r.mods);
    } else {
      // The store's in-app functions count slots from 0, so the 100 that marks an in-app row comes
      // off first.
      EXPECT_EQ(vex::app::inAppShortcutKeyCode(store, r.index - 100), r.key);
      EXPECT_EQ(vex::app::inAppShortcutModifiers(store, r.index - 100), r.mods);
    }
    EXPECT_EQ(sys.trialsHeld, 0) << r.name;
  }
}

TEST(ShortcutRecording, TheSlotsOwnCombinationAgainChangesNothing) {
  MemoryShortcutStore store;
  FakeRegistrations sys;
  // The new store has nothing saved, so slot 0 stands at its default. Giving it the same keys must
  // not count as a conflict with itself and must not touch the registration.
  EXPECT_EQ(applyShortcutCombination(store, sys, 0, vex::app::defaultHotkeyKeyCode(0),
                                     vex::app::defaultHotkeyModifiers(0)),
            std::nullopt);
  EXPECT_TRUE(sys.calls.empty());
  EXPECT_EQ(store.synchronizeCount(), 0);
}

TEST(ShortcutRecording, TrialFailuresNeverLeaveAGrabAndRestoreTheSlot) {
  struct Row {
    const char* name;
    bool granted, released;
    std::optional<ShortcutRefusal::Kind> kind;
    std::string text;
  };
  // If the trial is refused, the system conflict is what gets reported, even when the release
  // fails too. The clean-up text appears only for a trial that was granted.
  const Row rows[] = {
      {"taken by another program", false, true, ShortcutRefusal::Kind::ConflictWithSystem, ""},
      {"taken and not released", false, false, ShortcutRefusal::Kind::ConflictWithSystem, ""},
      {"granted but not released", true, false, ShortcutRefusal::Kind::Text, "快捷键验证清理失败，请重试"},
  };
  for (const Row& r : rows) {
    // One global and one in-app row, because only the global one has a registration to bring back.
    for (int index : {0, 100}) {
      MemoryShortcutStore store;
      FakeRegistrations sys;
      sys.trialGranted = r.granted;
      sys.trialReleased = r.released;
      const auto refusal = applyShortcutCombination(store, sys, index, kKeyK, kCmd | kShift | kCtl);
      ASSERT_TRUE(refusal.has_value()) << r.name;
      EXPECT_EQ(refusal->kind, *r.kind) << r.name;
      EXPECT_EQ(refusal->text, r.text) << r.name;
      // The trial is always taken down, whatever failed.
      EXPECT_EQ(sys.trialsHeld, 0) << r.name;
      // Slot 0 was unregistered before the trial, so its last call must register it again; without
      // that the old shortcut would be dead after a failed attempt. The in-app row ends with the
      // release.
      EXPECT_EQ(sys.calls.back(), index == 0 ? "register 0" : "untrial") << r.name;
      EXPECT_EQ(store.synchronizeCount(), 0) << r.name;
    }
  }
}

TEST(ShortcutRecording, AFailedRegistrationPutsTheOldValuesBack) {
  MemoryShortcutStore store;
  // Only the key code is stored; modifiers and the enabled state still come from the defaults. The
  // roll-back therefore has one value to write back and two to remove.
  store.setInteger("IrregularHotkey_KeyCode", 16);
  FakeRegistrations sys;
  // The first answer fails the new combination, the second lets the old one register again.
  sys.registerAnswers = {false, true};
  const auto refusal = applyShortcutCombination(store, sys, 1, kKeyK, kCmd | kOpt);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->text, "快捷键保存失败，原配置已恢复");
  EXPECT_EQ(store.storedInteger("IrregularHotkey_KeyCode"), 16);
  // The value must be gone, not replaced by a copy of the default, or the slot would no longer
  // follow the default.
  EXPECT_FALSE(store.hasStoredValue("IrregularHotkey_Modifiers"));
  EXPECT_FALSE(store.hasStoredValue("IrregularHotkey_Enabled"));
  // The second "register 1" belongs to the roll-back and comes once the old values are back in the
  // store.
  EXPECT_EQ(sys.calls, (std::vector<std::string>{"unregister 1", "trial", "untrial", "register 1", "register 1"}));
}

TEST(ShortcutRecording, ClearingKeepsTheCombination) {
  MemoryShortcutStore store;
  FakeRegistrations sys;
  clearGlobalShortcut(store, sys, 8);
  EXPECT_FALSE(vex::app::hotkeySlotEnabled(store, 8));
  // Clearing turns the slot off and leaves its key code readable.
  EXPECT_EQ(vex::app::hotkeySlotKeyCode(store, 8), uint32_t(vex::app::defaultHotkeyKeyCode(8)));
  EXPECT_EQ(sys.calls, (std::vector<std::string>{"unregister 8", "register 8"}));
  // In-app slot 2 is the fixed Delete row, index 102 while recording, so clearing it has no
  // effect. Slot 3 shows that an ordinary one does turn off.
  clearInAppShortcut(store, 2);
  EXPECT_TRUE(vex::app::inAppShortcutEnabled(store, 2));
  clearInAppShortcut(store, 3);
  EXPECT_FALSE(vex::app::inAppShortcutEnabled(store, 3));
}

TEST(ShortcutRecording, KeyActionsWhileRecording) {
  struct Row {
    int index;
    uint32_t key;
    RecordingKeyAction action;
  };
  // Key 53 cancels on a global row but is applied on an in-app row, where applyShortcutCombination
  // answers Esc with a refusal text of its own. The ignored codes are no plain range: 57 lies
  // among them and is applied.
  const Row rows[] = {
      {0, 51, RecordingKeyAction::Clear},    {100, 117, RecordingKeyAction::Clear},
      {0, 53, RecordingKeyAction::Cancel},   {100, 53, RecordingKeyAction::Apply},
      {0, 55, RecordingKeyAction::Ignore},   {0, 56, RecordingKeyAction::Ignore},
      {0, 58, RecordingKeyAction::Ignore},   {0, 62, RecordingKeyAction::Ignore},
      {0, 57, RecordingKeyAction::Apply},    {0, 63, RecordingKeyAction::Apply},
      {0, kKeyK, RecordingKeyAction::Apply},
  };
  for (const Row& r : rows) EXPECT_EQ(recordingKeyAction(r.index, r.key), r.action) << r.index << " " << r.key;
}

TEST(ToolbarItemsRules, ShownMaskAndClicks) {
  struct Row {
    const char* name;
    // Nothing stored and a stored 0 differ: the first shows every row, the second only the
    // required rows 15 and 18, which make 0x48000.
    std::optional<int64_t> stored;
    uint32_t shown;
  };
  // Bit 20 marks the old layout: 0x100000 | 0x1F keeps rows 0 to 3 and gains 15, 17 and 18, giving
  // 0x6800F. A stored 0x1 also gains the shell row, bit 17, but a stored 0 does not.
  const Row rows[] = {
      {"nothing stored", std::nullopt, 0x7FFFF},
      {"zero", 0, 0x48000},
      {"old layout, all", 0x1FFFFF, 0x7FFFF},
      {"old layout, first five", 0x100000 | 0x1F, 0x6800F},
      {"before the shell row", 0x1, 0x68001},
  };
  for (const Row& r : rows) EXPECT_EQ(toolbarVisibleItemsMask(r.stored), r.shown) << r.name;

  // A mask written after the shell row was switched off has to read back unchanged. If it were
  // treated like the bare 0x1 above, bit 17 would return at the next reading.
  const uint32_t withoutShell = toolbarMaskAfterToggle(std::nullopt, 17, false);
  EXPECT_EQ(withoutShell & (1u << 17), 0u);
  EXPECT_EQ(toolbarVisibleItemsMask(withoutShell), withoutShell) << "the shell row stays off";
  EXPECT_EQ(toolbarMaskAfterToggle(std::nullopt, 15, false), 0x7FFFFu) << "a required row cannot be cleared";
  EXPECT_EQ(toolbarMaskAfterToggle(std::nullopt, 18, false), 0x7FFFFu);
  // Row 3 adds 0x8, and the required rows are written along with it even though the stored mask
  // was 0.
  EXPECT_EQ(toolbarMaskAfterToggle(0, 3, true), 0x48008u);
  // Select all works as a switch: with every row on it clears down to the required ones, otherwise
  // it turns every row on.
  EXPECT_EQ(toolbarMaskAfterSelectAll(std::nullopt), 0x48000u);
  EXPECT_EQ(toolbarMaskAfterSelectAll(0x48000), 0x7FFFFu);
  EXPECT_TRUE(toolbarMaskAllSelected(0x7FFFF));
  EXPECT_FALSE(toolbarMaskAllSelected(0x48001));
  EXPECT_TRUE(toolbarRowIsRequired(15));
  EXPECT_FALSE(toolbarRowIsRequired(17));
}

TEST(OcrSettingsRules, ControlsOfEachMethod) {
  struct Row {
    int transport, output;
    OcrControlStates states;
  };
  // Transport 1 turns on the first three flags and transport 2 the next three. The last flag goes
  // off for output 2 only under transport 2; under transport 1 the same output leaves it on.
  const Row rows[] = {
      {0, 0, {false, false, false, false, false, false, false}},
      {1, 2, {true, true, true, false, false, false, true}},
      {2, 0, {false, false, false, true, true, true, true}},
      {2, 1, {false, false, false, true, true, true, true}},
      {2, 2, {false, false, false, true, true, true, false}},
  };
  for (const Row& r : rows) EXPECT_EQ(ocrControlStates(r.transport, r.output), r.states) << r.transport << "/" << r.output;
}

TEST(OcrSettingsRules, EditorFieldsOverTheStoredRecord) {
  // These three values have no counterpart set in the editor fields below, so they must come
  // through the merge unchanged.
  vex::ocr::Configuration stored;
  stored.displayName = "kept";
  stored.outputPath = "out.json";
  stored.httpBody = 1;
  OcrEditorFields f;
  f.transport = 2;
  f.executablePath = " /usr/bin/ocr";
  // Each line becomes one argument. Both kinds of line end are accepted and empty lines are
  // dropped, so five lines give three arguments.
  f.argumentsText = "--input\r\n\r\n{input}\n\n--lang\r\n";
  f.commandOutput = 1;
  f.textPointer = "/data/text";
  f.timeoutText = "abc";
  const vex::ocr::Configuration c = configurationFromEditor(stored, f);
  EXPECT_EQ(c.transport, 2);
  EXPECT_EQ(c.executablePath, " /usr/bin/ocr") << "taken untrimmed";
  EXPECT_EQ(c.arguments, (std::vector<std::string>{"--input", "{input}", "--lang"}));
  EXPECT_EQ(c.timeoutSeconds, 0);
  EXPECT_EQ(c.displayName, "kept");
  EXPECT_EQ(c.outputPath, "out.json");
  EXPECT_EQ(c.httpBody, 1);
  // More lenient than parseWholeFieldInteger: leading blanks are skipped, reading stops at the
  // first character that is no digit, and text without a leading number gives 0. A value too large
  // stops at the int maximum and does not wrap.
  const std::pair<const char*, int> numbers[] = {{"60", 60}, {" 12s", 12}, {"-3", -3}, {"", 0}, {"x1", 0},
                                                 {"99999999999", 2147483647}};
  for (const auto& [text, value] : numbers) EXPECT_EQ(leadingIntegerValue(text), value) << text;
}

}  // namespace

}  // namespace settings_rules_test
