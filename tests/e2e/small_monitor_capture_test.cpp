// The windows of a capture on one 1280x720 monitor as a person meets them, at
// scale 1 and at scale 2 (640x360 points: one row of the toolbar's buttons is
// wider than the monitor), in both UI languages, read from the X server and
// the screen: the toolbar lies whole on the monitor, in two rows where one
// does not fit, and its first and last buttons answer a click where they
// show.

#include "e2e/capture_placement_fixture.h"

#include <QImage>

namespace {

using namespace vex::test;

class SmallMonitorCapture : public CapturePlacementTest {
 protected:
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

INSTANTIATE_TEST_SUITE_P(WindowManagers, SmallMonitorCapture, kAllWindowManagers, windowManagerName);

}  // namespace
