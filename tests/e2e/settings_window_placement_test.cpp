// The first-launch settings window as a person finds it on a desk of one
// 1920x1080 monitor, and of that monitor with a 3840x2160 one beside it: whole
// on a monitor, its title bar on the screen, in both UI languages at scale 1
// and 2. At scale 2 the window does not fit the 1080p monitor (540 points
// high) and opens on the 4K one; with the 1080p monitor alone it is cut to
// that monitor's height.

#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"
#include "platform/data/user_defaults.h"

#include <algorithm>
#include <string>
#include <vector>

namespace settings_window_placement_test {

namespace {

using namespace vex::test;

const QRect kSmall(0, 0, 1920, 1080), kLarge(1920, 0, 3840, 2160);

class SettingsWindowPlacement : public VexmoraE2eTest {};

TEST_P(SettingsWindowPlacement, TheFirstLaunchWindowOpensWholeOnAMonitorThatHoldsIt) {
  struct Desk {
    const char* language;
    int scale;
    std::vector<QRect> monitors;
  } const desks[] = {
      {"zh_CN", 1, {kSmall}},         {"en_US", 1, {kSmall}},         {"zh_CN", 2, {kSmall, kLarge}},
      {"en_US", 2, {kSmall, kLarge}}, {"zh_CN", 1, {kSmall, kLarge}},
      // The 1080p monitor alone at scale 2: no monitor holds the window, so it
      // is as tall as the monitor, whole on it with its title bar.
      {"zh_CN", 2, {kSmall}},         {"en_US", 2, {kSmall}},
  };
  for (const Desk& desk : desks) {
    SCOPED_TRACE(std::string(desk.language) + " scale " + std::to_string(desk.scale) + ", " +
                 std::to_string(desk.monitors.size()) + " monitor(s)");
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    ASSERT_TRUE(setX11Monitors(desk.monitors));
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(desk.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(desk.scale));
    // A first launch each time, in the language of the locale.
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(startResident());
    // Where it stays once the window manager has placed it.
    std::optional<MappedWindow> window;
    const auto whole = [&](const QRect& monitor) {
      // Its title bar needs room above it under a window manager.
      const int titleBar = underWindowManager() ? 10 : 0;
      return monitor.adjusted(0, titleBar, 0, 0).contains(window->geometry);
    };
    const bool placed = waitFor(
        [&] {
          window = settingsWindowShown();
          return window && std::any_of(desk.monitors.begin(), desk.monitors.end(), whole);
        },
        10000);
    ASSERT_TRUE(window) << "no settings window";
    EXPECT_TRUE(placed) << "the settings window " << window->geometry.width() << "x" << window->geometry.height()
                        << "+" << window->geometry.x() << "+" << window->geometry.y()
                        << " is not whole on a monitor";
    // Its frame too: the title bar lies on that monitor, where a person can take it.
    const auto monitor = std::find_if(desk.monitors.begin(), desk.monitors.end(), whole);
    if (placed && monitor != desk.monitors.end()) {
      std::optional<QRect> frame;
      EXPECT_TRUE(waitFor(
          [&] {
            frame = screen().frameGeometry(window->id);
            return frame && monitor->contains(*frame) && frame->contains(window->geometry);
          },
          10000))
          << "the settings window's frame " << (frame ? frame->width() : 0) << "x" << (frame ? frame->height() : 0)
          << "+" << (frame ? frame->x() : 0) << "+" << (frame ? frame->y() : 0) << " is not whole on its monitor";
    }
    // At scale 2 only the 4K monitor holds it; at its own size (the General page).
    if (desk.scale == 2 && desk.monitors.size() == 2) {
      EXPECT_TRUE(whole(kLarge)) << "not on the monitor with room";
    }
    if (desk.scale == 1) {
      EXPECT_EQ(window->geometry.height(), 614);
    }
  }
}

// Each tab gives the window its own height (the General page 614 points, the
// About page 410, ...): on every page, in both UI languages at scale 1 and 2,
// the window and its frame stay whole on their monitor, the title bar where a
// person can take it. Where a monitor holds the page the window has the
// page's height; where none does (scale 2 on the 1080p monitor alone) it is
// lower than the page and the page scrolls.
TEST_P(SettingsWindowPlacement, EveryTabKeepsTheWindowWholeOnItsMonitor) {
  struct Desk {
    const char* language;
    int scale;
    std::vector<QRect> monitors;
  } const desks[] = {
      {"zh_CN", 1, {kSmall}}, {"en_US", 1, {kSmall}}, {"zh_CN", 2, {kSmall}},
      {"en_US", 2, {kSmall}}, {"zh_CN", 2, {kSmall, kLarge}}, {"en_US", 2, {kSmall, kLarge}},
  };
  // Pages in an order where each one's height differs from the one before,
  // even where two are cut to the same monitor (the About page between them).
  struct Page {
    const char* name;
    int tab;
    int subTab, subTabs;  // -1, 0: the tab's first page as it opens
    int height;           // points
  } const pages[] = {
      {"About", 5, -1, 0, 410},         {"OCR", 1, -1, 0, 564},
      {"About", 5, -1, 0, 410},         {"Shortcuts, global", 2, -1, 0, 580},
      {"Shortcuts, in the app", 2, 1, 2, 324},   {"Personalisation, watermarks", 3, -1, 0, 580},
      {"Personalisation, toolbar", 3, 2, 3, 440}, {"Translation", 4, -1, 0, 564},
      {"About", 5, -1, 0, 410},         {"General", 0, -1, 0, 614},
  };
  for (const Desk& desk : desks) {
    SCOPED_TRACE(std::string(desk.language) + " scale " + std::to_string(desk.scale) + ", " +
                 std::to_string(desk.monitors.size()) + " monitor(s)");
    const int s = desk.scale;
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    ASSERT_TRUE(setX11Monitors(desk.monitors));
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(desk.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(startResident());
    std::optional<QRect> window = settingsWindow();
    ASSERT_TRUE(window) << "no settings window";
    // The window and its frame whole on one of the desk's monitors, the frame's
    // title bar above the window under a window manager; its monitor.
    const auto monitorHolding = [&]() -> std::optional<QRect> {
      const std::optional<MappedWindow> shown = settingsWindowShown();
      const std::optional<QRect> frame = shown ? screen().frameGeometry(shown->id) : std::nullopt;
      if (!shown || !frame || !frame->contains(shown->geometry)) return std::nullopt;
      if (underWindowManager() && !(shown->geometry.top() > frame->top())) return std::nullopt;
      for (const QRect& monitor : desk.monitors)
        if (monitor.contains(*frame)) return monitor;
      return std::nullopt;
    };
    int previousHeight = window->height();
    for (const Page& page : pages) {
      SCOPED_TRACE(page.name);
      // Whether a monitor of the desk holds the page with room for a title bar.
      const bool held = std::any_of(desk.monitors.begin(), desk.monitors.end(), [&](const QRect& monitor) {
        return (page.height + 60) * s <= monitor.height();
      });
      // A click on the tab (again, until the window shows another page: a
      // click while the window still moves may miss it).
      const QPoint tab = settingsTabCentre(page.tab, window->width() / s) * s;
      const QPoint subTab = settingsSubTabCentre(std::max(page.subTab, 0), std::max(page.subTabs, 1),
                                                 window->width() / s) * s;
      const bool opened = waitFor(
          [&] {
            click(*window, page.subTab < 0 ? tab : subTab);
            return waitFor([&] { return (window = settingsWindow()) && window->height() != previousHeight; }, 3000);
          },
          20000);
      ASSERT_TRUE(opened) << "the page did not open: the window stays " << previousHeight << " px high";
      // The page's own height where a monitor holds it, lower where none does.
      const auto pageHeight = [&] {
        if (!(window = settingsWindow())) return false;
        return held ? window->height() == page.height * s : window->height() < page.height * s;
      };
      EXPECT_TRUE(waitFor(pageHeight, 10000))
          << "the window is " << window->height() << " px high for a page of " << page.height * s << " px"
          << (held ? "" : " that no monitor holds");
      previousHeight = window->height();
      std::optional<QRect> monitor;
      EXPECT_TRUE(waitFor([&] { return (monitor = monitorHolding()).has_value(); }, 10000))
          << "the window " << window->width() << "x" << window->height() << "+" << window->x() << "+" << window->y()
          << " and its frame are not whole on a monitor";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsWindowPlacement, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace settings_window_placement_test
