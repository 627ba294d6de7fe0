// The diagnostics' names, thresholds, time settings and line formats.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "selftest/self_test_catalog.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_user_guide.h"
#include "selftest/self_test_verdicts.h"

namespace {

using namespace vex::selftest;

constexpr uint64_t MiB = 1024 * 1024;

TEST(SelfTestCatalog, NamesAreExactAndStartWhereTheLaunchNeedsThem) {
  const struct {
    const char* value;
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
    ASSERT_EQ(entry.has_value(), c.start.has_value());
    if (!entry) continue;
    EXPECT_EQ(entry->start, *c.start);
    EXPECT_EQ(selfTestName(entry->mode), c.value);
  }
}

TEST(SelfTestVerdicts, CaptureMemoryAllowsTwentyFourMiBRetained) {
  const struct {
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
    EXPECT_EQ(cancelPasses(cases[i].figures), cases[i].ok);
  }
}

TEST(SelfTestVerdicts, TrayAndDesktopToolsAllowGrowthBelowTwentyFiveMiB) {
  EXPECT_TRUE(trayMemoryPasses({100 * MiB, 124 * MiB, 124 * MiB}));
  EXPECT_FALSE(trayMemoryPasses({100 * MiB, 125 * MiB, 100 * MiB}));
  EXPECT_FALSE(trayMemoryPasses({100 * MiB, 110 * MiB, 125 * MiB}));
  EXPECT_FALSE(trayMemoryPasses({0, 110 * MiB, 100 * MiB}));
  EXPECT_FALSE(trayMemoryPasses({100 * MiB, 110 * MiB, 0}));

  EXPECT_TRUE(desktopMemoryToolPasses(false, 100 * MiB, 124 * MiB));
  EXPECT_FALSE(desktopMemoryToolPasses(false, 100 * MiB, 125 * MiB));
  EXPECT_FALSE(desktopMemoryToolPasses(true, 100 * MiB, 100 * MiB));
}

TEST(SelfTestVerdicts, TimeSettingsAcceptOnlyNumbersAboveZero) {
  const struct {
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
  EXPECT_EQ(elapsedMilliseconds(10.0, 10.2506), 251u);
  EXPECT_EQ(elapsedMilliseconds(10.0, 9.0), 0u);
}

TEST(SelfTestLines, NumbersStayInTheCLocaleWhateverTheUserLocale) {
  // A comma-decimal locale, when the system has one, must not leak into the lines.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const std::string hdr = hdrCaptureLine(false, 0, 0, 0, 0, 1);
  const std::string window = helpWindowLine(true, 720.4, 560.6, 1234);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(hdr, "[VexmoraSelfTest] hdr-capture=failed size=0x0 bpc=0 headroom=0.000 screen-potential=1.000\n");
  EXPECT_EQ(window, "[VexmoraSelfTest] help-window=ok size=720x561 text=1234\n");
}

TEST(SelfTestLines, MemoryLinesShowWholeMiBAndRetainedAmounts) {
  EXPECT_EQ(cancelLine(true, 100 * MiB + 5, 300 * MiB, 110 * MiB - 1, 0),
            "[VexmoraSelfTest] cancel=ok baseMB=100 openMB=300 finalMB=109 retainedMB=9 overlays=0");
  EXPECT_EQ(trayMemoryLine(false, 100 * MiB, 90 * MiB, 130 * MiB),
            "[VexmoraSelfTest] tray-memory=failed baseMB=100 openMB=90 finalMB=130 openDeltaMB=0 retainedMB=30\n");
  EXPECT_EQ(desktopMemoryToolLine("caliper", true, "window-delegate", 80 * MiB, 90 * MiB, 81 * MiB),
            "[VexmoraSelfTest] desktop-memory-tool=caliper result=ok close=window-delegate baseMB=80 openMB=90 "
            "finalMB=81 retainedMB=1\n");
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
  MarkdownDetail detail;
  detail.render = true;
  EXPECT_EQ(markdownDetailLine(detail),
            "[VexmoraSelfTest] markdown-detail nativePins=0 markdownPin=0 imagePin=0 menus=0 interactions=0 ocr=0 "
            "render=1 error=none\n");
}

TEST(SelfTestUserGuide, HoldsTheCheckedPhrasesAndNoRepository) {
  EXPECT_TRUE(userGuidePasses(builtInUserGuide()));
  EXPECT_GT(builtInUserGuide().size(), 3000u);
  const std::string complete = "capture [--mode x CC：500 毫秒内连续按两次 C 当前动作 Schema 版本为 6";
  EXPECT_TRUE(userGuidePasses(complete));
  EXPECT_FALSE(userGuidePasses(complete + " 仓库"));
  EXPECT_FALSE(userGuidePasses("capture [--mode CC：500 毫秒内连续按两次 C"));
}

}  // namespace
