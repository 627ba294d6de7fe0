// The windows of a capture on one 1280x720 monitor as a person meets them, at
// scale 1 and at scale 2 (640x360 points: one row of the toolbar's buttons is
// wider than the monitor), in both UI languages, read from the X server and
// the screen: the toolbar lies whole on the monitor, in two rows where one
// does not fit, and its first and last buttons answer a click where they
// show; the usage guide, the colour HUD, the toasts and the capture panels
// lie whole on the monitor, clear of each other and of the controls, which
// stand in front of them (or a hint with no free place stays away).

#include "e2e/capture_placement_fixture.h"

#include <QImage>

namespace small_monitor_capture_test {
namespace {

using namespace vex::test;

class SmallMonitorCapture : public CapturePlacementTest {
 protected:
  // The passive hints by their designed sizes: the usage guide (360 wide, as
  // the toolbar in two rows is), the colour HUD, a toast and the tip bubbles;
  // every other window of ours besides the capture windows is a control.
  bool isHint(const MappedWindow& w) {
    if (w.geometry.size() == toolbarSize()) return false;
    const QSize g = w.geometry.size() / look_.scale;
    return g.width() == 360 || g == QSize(135, 218) || g == QSize(196, 36) || g == QSize(184, 36) ||
           g.height() == 22 || g.height() == 28;
  }
  // A plain desktop picture the size of the monitor (the harness's pattern
  // wants a larger screen).
  void showDesktop() {
    QImage desktop(screenRect().size(), QImage::Format_RGB32);
    desktop.fill(QColor(150, 130, 100));
    ASSERT_TRUE(showPicture(desktop));
  }
  std::optional<MappedWindow> waitForToolbar() {
    const QSize size = toolbarSize();
    return waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == size; }, 15000);
  }
};

TEST_P(SmallMonitorCapture, TheToolbarLiesWholeOnTheMonitorAndItsFirstAndLastButtonsAnswer) {
  ASSERT_NO_FATAL_FAILURE(showDesktop());
  const QSize size = screenRect().size();
  const QRect selection(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 3);
  for (const Look& look : kLooks) {
    SCOPED_TRACE(testing::Message() << look.language << ", scale " << look.scale);
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    screen().movePointer(selection.x(), selection.y());
    ASSERT_TRUE(openCapture());
    drag(selection);
    const std::optional<MappedWindow> bar = waitForToolbar();
    ASSERT_TRUE(bar) << "no toolbar of " << toolbarSize().width() << "x" << toolbarSize().height() << ":"
                     << describeWindows(shownBesideCapture());
    EXPECT_TRUE(screenRect().contains(bar->geometry))
        << "the toolbar leaves the monitor:" << describeWindows({*bar});
    // The first button takes its tool: its button turns blue where it shows.
    const QPoint first = toolbarButtonCentre(*bar, "badge");
    screen().movePointer(first.x() - 3, first.y());
    screen().click(first);
    const QPoint inHighlight = first + QPoint(-12, 0) * look.scale;
    EXPECT_TRUE(waitFor(
        [&] {
          const QRgb c = screen().pixelAt(inHighlight);
          return qBlue(c) > 150 && qRed(c) < 90;
        },
        10000))
        << "the first button did not take its tool";
    // The last one copies the selection and ends the capture.
    const QPoint last = toolbarButtonCentre(*bar, "copy");
    screen().movePointer(last.x() - 3, last.y());
    screen().click(last);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000)) << "the last button did not copy";
    QByteArray png;
    EXPECT_TRUE(waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG"); },
                        10000))
        << "nothing copied";
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), selection.size()) << "not the selection";
  }
}

TEST_P(SmallMonitorCapture, HintsLieOnTheMonitorClearOfTheControls) {
  ASSERT_NO_FATAL_FAILURE(showDesktop());
  const QSize size = screenRect().size();
  const auto isControl = [&](const MappedWindow& w) { return !isHint(w); };
  for (const Look& look : kLooks) {
    SCOPED_TRACE(testing::Message() << look.language << ", scale " << look.scale);
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    // The capture opened: the shortcut guide (taller than the monitor at
    // scale 2) and the colour HUD by the pointer.
    const QRect middle(size.width() / 5, size.height() * 3 / 10, size.width() / 3, size.height() / 4);
    screen().movePointer(middle.x(), middle.y());
    ASSERT_TRUE(openCapture());
    if (look.scale == 1) {
      EXPECT_TRUE(waitForResidentWindow([&](const MappedWindow& w) { return isHint(w) && w.geometry.width() == 360; }))
          << "no shortcut guide";
    }
    expectPlacedApart("the capture opened", isControl);
    // A selection in the middle: the toolbar under it.
    drag(middle);
    const std::optional<MappedWindow> bar = waitForToolbar();
    ASSERT_TRUE(bar) << "no toolbar:" << describeWindows(shownBesideCapture());
    expectPlacedApart("after the selection", isControl);
    expectColourHudPlacedApart(middle, isControl);
    // A tool with a variant strip: its guide rows and its strip beside the toolbar.
    const QPoint arrow = toolbarButtonCentre(*bar, "arrow");
    screen().movePointer(arrow.x() - 3, arrow.y());
    screen().click(arrow);
    if (look.scale == 1) {
      // Room is left above the selection: the guide shows there.
      EXPECT_TRUE(waitForResidentWindow([&](const MappedWindow& w) { return isHint(w) && w.geometry.width() == 360; }))
          << "no usage guide for the arrow";
    }
    expectPlacedApart("the arrow chosen", isControl, "arrow");
    ASSERT_NO_FATAL_FAILURE(leaveCapture(2));
    // A GIF recording's panel under a selection low in the middle, where the guide stands by default.
    const QRect low(size.width() * 3 / 10, size.height() / 2, size.width() / 4, size.height() / 4);
    screen().movePointer(low.x(), low.y());
    ASSERT_TRUE(tapHotKey('g', {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));
    drag(low);
    const std::optional<MappedWindow> panel = waitForResidentWindow(
        [&](const MappedWindow& w) { return isCapturePanel(w.geometry.size(), QSize(212, 44) * look.scale); }, 15000);
    ASSERT_TRUE(panel) << "no capture panel:" << describeWindows(shownBesideCapture());
    expectPlacedApart("the GIF panel up", isControl);
    ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SmallMonitorCapture, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace small_monitor_capture_test
