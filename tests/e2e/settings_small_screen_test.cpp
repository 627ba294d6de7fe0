// The first-launch settings window on a monitor too low for it (a netbook's
// 1024x600, a 1280x720 monitor at scale 2), in both UI languages, without a
// window manager and under openbox: the window and its title bar whole on the
// monitor, and the General page's last control (the clipboard-history
// switch) brought into view by the mouse wheel and switched by a click.

#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"

#include <string>

namespace {

using namespace vex::test;

class SettingsOnASmallScreen : public VexmoraE2eTest {};

TEST_P(SettingsOnASmallScreen, TheWindowOpensWholeAndItsPagesScrollToTheirLastControl) {
  struct Desk {
    const char* language;
    int scale;
    QRect monitor;
  } const desks[] = {
      {"zh_CN", 1, QRect(0, 0, 1024, 600)},
      {"en_US", 1, QRect(0, 0, 1024, 600)},
      {"zh_CN", 2, QRect(0, 0, 1280, 720)},
      {"en_US", 2, QRect(0, 0, 1280, 720)},
  };
  for (const Desk& desk : desks) {
    SCOPED_TRACE(std::string(desk.language) + " scale " + std::to_string(desk.scale) + " on " +
                 std::to_string(desk.monitor.width()) + "x" + std::to_string(desk.monitor.height()));
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    ASSERT_TRUE(setX11Monitors({desk.monitor}));
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(desk.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(desk.scale));
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(startResident());

    // Whole on the monitor, with its frame, once the window manager has placed it.
    std::optional<QRect> window, frame;
    const bool whole = waitFor(
        [&] {
          window = settingsWindow();
          const std::optional<MappedWindow> shown = settingsWindowShown();
          frame = shown ? screen().frameGeometry(shown->id) : std::nullopt;
          return window && frame && desk.monitor.contains(*frame) && frame->contains(*window);
        },
        10000);
    ASSERT_TRUE(window && frame) << "no settings window";
    EXPECT_TRUE(whole) << "the frame " << frame->width() << "x" << frame->height() << "+" << frame->x() << "+"
                       << frame->y() << " is not whole on the monitor";
    if (underWindowManager()) {
      EXPECT_GT(window->y(), frame->y()) << "no title bar above the window";
    }
    // Lower than the General page's 614 points: the page scrolls.
    const int height = window->height() / desk.scale;
    EXPECT_LT(height, 614);

    // Ten notches of the wheel over the page's left margin (no control takes
    // them there) scroll it to its end, and more do nothing.
    const QPoint margin = window->topLeft() + QPoint(12, 36 + 200) * desk.scale;
    screen().movePointer(margin.x(), margin.y());
    for (int notch = 0; notch < 10; ++notch) screen().click(margin, 5);
    // The page ends 8 points above the window's bottom; "记录剪切板" (y 500 of
    // 570, 22 high) has its middle 59 points above the page's end.
    const QPoint clipboardHistory(8 + 18 + 40, height - 8 - 59);
    const bool before = storedValue(QStringLiteral("ClipboardHistoryEnabled")).toBool();
    click(*window, clipboardHistory * desk.scale);
    EXPECT_TRUE(waitFor(
        [&] { return storedValue(QStringLiteral("ClipboardHistoryEnabled")).toBool() != before; }, 10000))
        << "the click on the page's last switch did not reach it";
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsOnASmallScreen, kAllWindowManagers, windowManagerName);

}  // namespace
