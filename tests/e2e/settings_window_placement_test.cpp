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

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsWindowPlacement, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace settings_window_placement_test
