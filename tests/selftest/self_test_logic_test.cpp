// The diagnostics' names, thresholds, time settings and line formats.

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "selftest/self_test_catalog.h"
#include "selftest/self_test_element_search.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_pin_menu.h"
#include "selftest/self_test_user_guide.h"
#include "selftest/self_test_verdicts.h"

namespace self_test_logic_test {

namespace {

using namespace vex::selftest;

// Feeds the self-test helpers fixed inputs and compares exact results. Control runs from the
// lookup of a self-test by name, through the pass rules and output lines, to the user guide, the
// pin menu titles and the search of an accessibility tree. Memory figures are literals, and the
// tree is made of FakeElement nodes that a FakeService hands out as windows. Expected lines are
// spelled out in full, so a changed space, key or line end in a formatter fails a test. The tests
// share no state, and the one that changes the process locale puts it back.
constexpr uint64_t MiB = 1024 * 1024;

TEST(SelfTestCatalog, NamesAreExactAndStartWhereTheLaunchNeedsThem) {
  const struct {
    const char* value;
    // An empty start marks a name the lookup must refuse. Matching is exact: case counts, and a
    // trailing space is not trimmed.
    std::optional<SelfTestStart> start;
  } cases[] = {
      {"single-instance", SelfTestStart::InsteadOfHotkeySetup},
      {"tray", SelfTestStart::InsteadOfHotkeySetup},
      {"ui-recognition", SelfTestStart::InsteadOfHotkeySetup},
      {"cancel", SelfTestStart::AfterLaunch},
      {"perf", SelfTestStart::OneSecondAfterLaunch},
      {"hdr-capture", SelfTestStart::NextTurnAfterLaunch},
      {"desktop-visual", SelfTestStart::AfterLaunch},
      {"Tray", std::nullopt},
      {"tray ", std::nullopt},
      {"", std::nullopt},
      {"unknown", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto entry = selfTestNamed(c.value);
    // ASSERT and not EXPECT, because the lines below dereference both optionals; a mismatch has to
    // end the test first.
    ASSERT_EQ(entry.has_value(), c.start.has_value());
    if (!entry) continue;
    EXPECT_EQ(entry->start, *c.start);
    EXPECT_EQ(selfTestName(entry->mode), c.value);
  }
}

TEST(SelfTestVerdicts, CaptureMemoryAllowsTwentyFourMiBRetained) {
  const struct {
    // In order: baseline, open and final bytes, whether the whiteboard is configured, and the
    // number of capture windows left open.
    CancelFigures figures;
    bool ok;
  } cases[] = {
      {{100 * MiB, 300 * MiB, 124 * MiB, true, 0}, true},
      {{100 * MiB, 300 * MiB, 125 * MiB - 1, true, 0}, true},  // 24.99 MiB rounds down to 24
      {{100 * MiB, 300 * MiB, 125 * MiB, true, 0}, false},
      {{100 * MiB, 300 * MiB, 90 * MiB, true, 0}, true},  // below the baseline: nothing retained
      {{100 * MiB, 300 * MiB, 0, true, 0}, false},        // failed measurement
      {{0, 300 * MiB, 100 * MiB, true, 0}, false},
      {{100 * MiB, 0, 100 * MiB, true, 0}, false},
      {{100 * MiB, 300 * MiB, 100 * MiB, false, 0}, false},  // whiteboard not configured
      {{100 * MiB, 300 * MiB, 100 * MiB, true, 1}, false},   // a capture window left open
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Retained memory is final minus baseline in whole MiB, and 24 is the last value that passes.
    // Over a baseline of 100 MiB, a final reading of 125 MiB keeps 25 and fails.
    EXPECT_EQ(cancelPasses(cases[i].figures), cases[i].ok);
  }
}

TEST(SelfTestVerdicts, TrayAndDesktopToolsAllowGrowthBelowTwentyFiveMiB) {
  EXPECT_TRUE(trayMemoryPasses({100 * MiB, 124 * MiB, 124 * MiB}));
  // Open and final growth are checked separately: here the open reading alone is 25 MiB up, in the
  // next line the final one alone.
  EXPECT_FALSE(trayMemoryPasses({100 * MiB, 125 * MiB, 100 * MiB}));
  EXPECT_FALSE(trayMemoryPasses({100 * MiB, 110 * MiB, 125 * MiB}));
  EXPECT_FALSE(trayMemoryPasses({0, 110 * MiB, 100 * MiB}));
  // A zero final reading has to fail by a rule of its own, since as growth it would lie below the
  // baseline and pass.
  EXPECT_FALSE(trayMemoryPasses({100 * MiB, 110 * MiB, 0}));

  EXPECT_TRUE(desktopMemoryToolPasses(false, 100 * MiB, 124 * MiB));
  EXPECT_FALSE(desktopMemoryToolPasses(false, 100 * MiB, 125 * MiB));
  EXPECT_FALSE(desktopMemoryToolPasses(true, 100 * MiB, 100 * MiB));
}

TEST(SelfTestVerdicts, TimeSettingsAcceptOnlyNumbersAboveZero) {
  const struct {
    // The whole text must be a number, so "0.5x" is not read as 0.5. "inf" is above zero and still
    // falls back to 2, because the seconds must be finite.
    std::optional<std::string_view> value;
    double seconds;
  } cases[] = {
      {std::nullopt, 2}, {"", 2}, {"0", 2}, {"-1", 2}, {"abc", 2}, {"0.5x", 2}, {"nan", 2}, {"inf", 2},
      {"0.5", 0.5},      {"3", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? std::string(*c.value) : std::string("absent"));
    EXPECT_DOUBLE_EQ(positiveSecondsOr(c.value, 2), c.seconds);
  }
  // 0.2506 s is 250.6 ms and comes out as 251, so the fraction is not cut off. An end before the
  // start gives 0 in the next line, not a negative span.
  EXPECT_EQ(elapsedMilliseconds(10.0, 10.2506), 251u);
  EXPECT_EQ(elapsedMilliseconds(10.0, 9.0), 0u);
}

TEST(SelfTestLines, NumbersStayInTheCLocaleWhateverTheUserLocale) {
  // A comma-decimal locale, when the system has one, must not leak into the lines.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // Where this locale is not installed, setlocale returns null and changes nothing. The old name
  // was copied into a string first, because a later setlocale call may overwrite the buffer it
  // returned.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const std::string hdr = hdrCaptureLine(false, 0, 0, 0, 0, 1);
  const std::string window = helpWindowLine(true, 720.4, 560.6, 1234);
  // Restored before the comparisons: the locale belongs to the whole process, and later tests
  // would inherit it.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(hdr, "[VexmoraSelfTest] hdr-capture=failed size=0x0 bpc=0 headroom=0.000 screen-potential=1.000\n");
  EXPECT_EQ(window, "[VexmoraSelfTest] help-window=ok size=720x561 text=1234\n");
}

TEST(SelfTestLines, MemoryLinesShowWholeMiBAndRetainedAmounts) {
  // Odd bytes at both ends show the rounding down: 110 MiB - 1 prints as 109, and the difference
  // of 10 MiB - 6 prints as 9. The text has no line end, unlike the two memory lines below.
  EXPECT_EQ(cancelLine(true, 100 * MiB + 5, 300 * MiB, 110 * MiB - 1, 0),
            "[VexmoraSelfTest] cancel=ok baseMB=100 openMB=300 finalMB=109 retainedMB=9 overlays=0");
  // An open reading below the baseline, 90 against 100, prints a delta of 0, not a wrapped
  // unsigned difference.
  EXPECT_EQ(trayMemoryLine(false, 100 * MiB, 90 * MiB, 130 * MiB),
            "[VexmoraSelfTest] tray-memory=failed baseMB=100 openMB=90 finalMB=130 openDeltaMB=0 retainedMB=30\n");
  EXPECT_EQ(desktopMemoryToolLine("caliper", true, "window-delegate", 80 * MiB, 90 * MiB, 81 * MiB),
            "[VexmoraSelfTest] desktop-memory-tool=caliper result=ok close=window-delegate baseMB=80 openMB=90 "
            "finalMB=81 retainedMB=1\n");
  // Perf deltas are bytes over the idle reading: 150 - 100 MiB prints 52428800, and 90 against 100
  // MiB stops at 0.
  PerfFigures perf{412, 100 * MiB, 150 * MiB, 90 * MiB, 2301, true};
  EXPECT_EQ(perfLines(perf),
            "perf metric=time.cold_start_ms value=412 unit=ms\n"
            "perf metric=mem.footprint.idle value=104857600 unit=bytes\n"
            "perf metric=mem.footprint.capture_delta value=52428800 unit=bytes\n"
            "perf metric=mem.footprint.cancel_delta value=0 unit=bytes\n"
            "perf metric=time.cancel_settle_ms value=2301 unit=ms\n"
            "perf=ok\n");
}

TEST(SelfTestLines, FixedTextLines) {
  EXPECT_EQ(helpLine(true), "[VexmoraSelfTest] help=ok readonly=1\n");
  EXPECT_EQ(helpLine(false), "[VexmoraSelfTest] help=fail\n");
  EXPECT_EQ(failedReasonLine("selection", "frontmost"), "[VexmoraSelfTest] selection=failed reason=frontmost\n");
  EXPECT_EQ(trayLine(true),
            "[VexmoraSelfTest] tray=ok leaf=rect,pin,long,gif,settings,restore submenu=irregular,fixed icons=all "
            "update-indicator=ok\n");
  EXPECT_EQ(desktopVisualLine("ready", "caliper", ""), "[VexmoraSelfTest] desktop-visual=ready tool=caliper output=\n");
  EXPECT_EQ(overlayLine(true, false, 4194311), "[VexmoraSelfTest] overlay visible=1 occluded=0 windowNumber=4194311");
  // Only one flag is set, so the expected line also pins the defaults: the other flags print 0 and
  // the error prints none.
  MarkdownDetail detail;
  detail.render = true;
  EXPECT_EQ(markdownDetailLine(detail),
            "[VexmoraSelfTest] markdown-detail nativePins=0 markdownPin=0 imagePin=0 menus=0 interactions=0 ocr=0 "
            "render=1 error=none\n");
}

TEST(SelfTestUserGuide, HoldsTheCheckedPhrasesAndNoRepository) {
  EXPECT_TRUE(userGuidePasses(builtInUserGuide()));
  // size() counts bytes, and a Chinese character takes three of them in UTF-8, so the bound means
  // far fewer than 3000 such characters.
  EXPECT_GT(builtInUserGuide().size(), 3000u);
  const std::string complete = "capture [--mode x CC：500 毫秒内连续按两次 C 当前动作 Schema 版本为 6";
  EXPECT_TRUE(userGuidePasses(complete));
  EXPECT_FALSE(userGuidePasses(complete + " 仓库"));
  // Ends before the schema version phrase: holding some of the phrases is not enough.
  EXPECT_FALSE(userGuidePasses("capture [--mode CC：500 毫秒内连续按两次 C"));
}

// The context menu's expected titles follow the pin's content; the tail is
// shared, and a forbidden word fails even a complete menu.
TEST(SelfTestPinMenu, ExpectedTitlesFollowTheContent) {
  // The "-" entries are compared in place like titles, so a moved separator fails as well.
  const std::vector<std::string> tail = {"文字识别", "保存图片...", "-", "顺时针旋转 90°", "逆时针旋转 90°", "水平镜像",
                                         "移至其他贴图组", "对齐与均分", "-", "隐藏贴图", "隐藏贴图组", "显示贴图组", "-",
                                         "销毁"};
  const struct {
    const char* name;
    // As the rows use them: content kind (0 image, 1 colour, 2 text, 3 files), text selected,
    // capture editable, number of files, folder, and an application to open the file with.
    PinMenuFacts facts;
    std::vector<std::string> head;
  } cases[] = {
      {"image", {0, false, false, 0, false, false}, {"复制图片"}},
      {"editable capture", {0, false, true, 0, false, false}, {"复制图片", "再次编辑"}},
      {"text", {2, false, false, 0, false, false}, {"复制文本"}},
      {"text with a selection", {2, true, false, 0, false, false}, {"复制所选文本"}},
      {"colour", {1, false, false, 0, false, false}, {"复制颜色", "复制颜色值"}},
      {"one folder", {3, false, false, 1, true, true}, {"复制文件", "复制完整路径", "打开", "在文件夹中显示"}},
      {"one document", {3, false, false, 1, false, true},
       {"复制文件", "复制完整路径", "打开", "在文件夹中显示", "打开方式..."}},
      {"one document, no application", {3, false, false, 1, false, false},
       {"复制文件", "复制完整路径", "打开", "在文件夹中显示"}},
      {"several files", {3, false, false, 3, false, false}, {"复制文件", "复制完整路径", "打开全部所在目录"}},
  };
  // The "打开方式..." title needs the last fact and a document: the folder row sets that fact too and
  // does not get the title.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = c.head;
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(expectedPinMenuTitles(c.facts), expected);
  }
}

TEST(SelfTestPinMenu, ForbiddenWordsOrAnyDifferenceFail) {
  const std::vector<std::string> expected = expectedPinMenuTitles({1, false, false, 0, false, false});
  std::vector<std::string> withHex = expected;
  // Offset 2 is just behind the two copy titles that a colour pin's menu starts with.
  withHex.insert(withHex.begin() + 2, "复制 HEX");
  std::vector<std::string> renamed = expected;
  renamed.back() = "渲染";
  std::vector<std::string> reordered = expected;
  // Titles and count stay the same, so only a comparison that respects order can fail this list.
  std::swap(reordered[0], reordered[1]);
  const struct {
    const char* name;
    std::vector<std::string> actual;
    bool pass;
  } cases[] = {
      {"as expected", expected, true},
      {"an extra HEX item", withHex, false},
      {"a renamed item", renamed, false},
      {"two items swapped", reordered, false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pinMenuTitlesPass(expected, c.actual), c.pass);
  }
}

// A small accessibility tree: windows of elements with a role, a frame and a
// selected state.
struct FakeElement : vex::platform::AccessibleElement {
  std::string role;
  std::optional<vex::platform::AccessibleFrame> frame;
  bool selected = false, active = false;
  std::vector<std::shared_ptr<vex::platform::AccessibleElement>> kids;
  std::string identity() const override { return std::to_string(reinterpret_cast<uintptr_t>(this)); }
  int32_t processIdentifier() override { return 7; }
  std::optional<vex::platform::AccessibleAttributes> attributes() override {
    return vex::platform::AccessibleAttributes{role, "", frame, ""};
  }
  std::vector<std::string> actionNames() override { return {}; }
  // There is no way up the tree, so a search gets from element to element through children()
  // alone.
  std::shared_ptr<vex::platform::AccessibleElement> parent() override { return nullptr; }
  std::vector<std::shared_ptr<vex::platform::AccessibleElement>> children() override { return kids; }
  std::optional<vex::platform::AccessibleStates> states() override {
    vex::platform::AccessibleStates s;
    s.selected = selected;
    s.active = active;
    return s;
  }
};
struct FakeService : vex::platform::AccessibilityService {
  std::vector<vex::platform::AccessibleElementRef> windowList;
  bool isTrusted() override { return true; }
  vex::platform::AccessibleElementRef applicationElement(int32_t) override { return std::make_shared<FakeElement>(); }
  // Hit testing finds nothing, so a result can only come from walking the windows.
  vex::platform::AccessibleElementRef elementAtPosition(const vex::platform::AccessibleElementRef&, double,
                                                        double) override {
    return nullptr;
  }
  std::vector<vex::platform::AccessibleElementRef> windows(const vex::platform::AccessibleElementRef&) override {
    return windowList;
  }
};

// An empty frame argument makes an element without a frame. The children are taken by value, so
// changing the caller's list later leaves a built element as it was.
std::shared_ptr<FakeElement> element(std::string role, std::optional<vex::platform::AccessibleFrame> frame,
                                     std::vector<std::shared_ptr<vex::platform::AccessibleElement>> kids = {}) {
  auto e = std::make_shared<FakeElement>();
  e->role = std::move(role);
  e->frame = frame;
  e->kids = std::move(kids);
  return e;
}

TEST(SelfTestElementSearch, EachTargetFindsItsElement) {
  // Window, list, row and label each have a different y, which lets y alone tell which element was
  // found.
  const vex::platform::AccessibleFrame window{0, 0, 400, 300}, list{10, 10, 380, 280}, row{10, 40, 380, 20},
      label{20, 45, 60, 10};
  auto selectedRow = element("AXRow", row, {element("AXStaticText", label)});
  selectedRow->selected = true;
  auto tree = element("AXWindow", window, {element("AXList", list, {element("AXRow", {}), selectedRow})});
  FakeService service;
  // The half-point window comes first, so the search has to get past it to reach the real one.
  service.windowList = {element("AXWindow", vex::platform::AccessibleFrame{0, 0, 0.5, 0.5}), tree};
  const auto app = service.applicationElement(7);
  const struct {
    const char* value;
    std::optional<double> y;  // the found frame's y, nothing when none is found
  } cases[] = {
      {"row", 40},            // the first row has no frame: the next one counts
      {"", 40},               // the selected row
      {"anything", 40},
      {"any-element", 45},    // the deepest element smaller than its window
      {"window-control", {}}, // drawn by the window manager, never exposed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // An empty name and an unknown one both lead to the selected row.
    const auto found = findTargetElement(service, app, elementTargetNamed(c.value));
    ASSERT_EQ(found.has_value(), c.y.has_value());
    if (found) { EXPECT_EQ(found->y, *c.y); }
  }
}

TEST(SelfTestElementSearch, AnyElementSkipsElementsCoveringMostOfTheWindowAndTheBudgetEnds) {
  const vex::platform::AccessibleFrame window{0, 0, 100, 100};
  FakeService large;
  // 100 x 86 covers 86% of the window, too much for AnyElement, and the window itself is not
  // returned in its place.
  large.windowList = {element("AXWindow", window, {element("AXGroup", vex::platform::AccessibleFrame{0, 0, 100, 86})})};
  EXPECT_FALSE(findTargetElement(large, large.applicationElement(7), ElementTarget::AnyElement));

  // A row behind more elements than the budget allows is never reached.
  std::vector<std::shared_ptr<vex::platform::AccessibleElement>> filler;
  // These groups alone use up the budget, so the row pushed behind them stays out of reach.
  for (int i = 0; i < kElementSearchBudget; ++i) filler.push_back(element("AXGroup", {}));
  filler.push_back(element("AXRow", vex::platform::AccessibleFrame{0, 10, 50, 10}));
  FakeService deep;
  deep.windowList = {element("AXWindow", window, filler)};
  EXPECT_FALSE(findTargetElement(deep, deep.applicationElement(7), ElementTarget::Row));
  // Keeps ten groups and the row, which shows that the budget and not the tree's shape ended the
  // search before. The range is valid only while the budget is at least 10.
  filler.erase(filler.begin() + 10, filler.end() - 1);
  deep.windowList = {element("AXWindow", window, filler)};
  EXPECT_TRUE(findTargetElement(deep, deep.applicationElement(7), ElementTarget::Row));
}

}  // namespace

}  // namespace self_test_logic_test
