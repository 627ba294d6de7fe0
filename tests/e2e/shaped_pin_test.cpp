// A pin of a polygon capture without a compositor: outside the polygon the
// desktop shows through the pin's window (it is shaped to the outline),
// where a plain window would show black or its focus glow. In both UI
// languages, at scale 1 and 2, without a window manager and under openbox.

#include "e2e/automation_e2e_fixture.h"

#include <algorithm>
#include <string>

namespace vex::test {
namespace shaped_pin_test {
namespace {

class ShapedPin : public AutomationEndToEnd {};

TEST_P(ShapedPin, APolygonPinShowsTheDesktopOutsideItsOutline) {
  struct Run {
    const char* language;
    int scale;        // QT_SCALE_FACTOR
    // A hexagon's square, away from the settings window and far enough from
    // the screen's edges that the pin is not moved inside them.
    QRect selection;
  } const runs[] = {{"zh_CN", 1, QRect(120, 140, 300, 300)},
                    {"en_US", 1, QRect(1400, 160, 300, 300)},
                    {"zh_CN", 2, QRect(120, 140, 360, 360)},
                    {"en_US", 2, QRect(1440, 160, 360, 360)}};
  for (const Run& run : runs) {
    const int s = run.scale;
    SCOPED_TRACE(std::string(run.language) + " at scale " + std::to_string(s));
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(run.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    // A first launch each time, in the language of the locale.
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    // At scale 2 the first launch's settings window takes most of the screen:
    // closed where it would lie under the pin, as a person would move it.
    const QRect pinArea = run.selection.adjusted(-40, -40, 40, 40);
    if (const std::optional<MappedWindow> settings = settingsWindowShown();
        settings && settings->geometry.intersects(pinArea)) {
      ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    }
    auto capture = request({"capture", "--mode", "fixed", "--sides", "6", "--output", "pin"});
    ASSERT_NO_FATAL_FAILURE(answerConsent(true));
    EXPECT_EQ(exitStatus(*capture), 0) << capture->readAll().toStdString();
    ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 30000)) << "no capture window";
    screen().movePointer(run.selection.x(), run.selection.y());
    drag(run.selection);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 30000)) << "the capture stayed open";
    // The pin: a window of ours over the selection (the hexagon's own width
    // and the selection's height, with the pin's 10-point margin around it).
    const int margin = 10 * s;
    std::optional<MappedWindow> pin = waitForResidentWindow(
        [&](const MappedWindow& w) {
          const QRect g = w.geometry;
          return std::abs(g.top() - (run.selection.top() - margin)) <= 3 &&
                 std::abs(g.bottom() - (run.selection.bottom() + margin)) <= 3 &&
                 g.left() >= run.selection.left() - margin - 2 && g.right() <= run.selection.right() + margin + 2 &&
                 g.width() > 200;
        },
        30000);
    ASSERT_TRUE(pin) << "no pin of the hexagon";
    const QRect picture = pin->geometry.adjusted(margin, margin, -margin, -margin);
    // The pin shows the captured picture in its middle once it is drawn.
    const QRect middle(picture.center() - QPoint(8, 8), QSize(16, 16));
    ASSERT_TRUE(waitFor([&] { return compareWithPattern(screen().grabScreen(middle), middle.topLeft()).count == 0; },
                        10000))
        << "the pin does not show its picture";
    // The desktop changes: where the pin is shaped away it shows through. The
    // picture's corners lie outside the hexagon (its top vertex at the top's
    // middle); the middle still shows the pin's picture.
    QImage desktop(screenRect().size(), QImage::Format_RGB32);
    desktop.fill(QColor(90, 200, 120));
    ASSERT_TRUE(showPicture(desktop));
    const struct Probe {
      const char* name;
      QRect block;
    } corners[] = {
        {"top left", QRect(picture.topLeft() + QPoint(3, 3), QSize(8, 8))},
        {"top right", QRect(picture.topRight() + QPoint(-10, 3), QSize(8, 8))},
        {"bottom left", QRect(picture.bottomLeft() + QPoint(3, -10), QSize(8, 8))},
        {"bottom right", QRect(picture.bottomRight() + QPoint(-10, -10), QSize(8, 8))},
    };
    for (const Probe& corner : corners) {
      EXPECT_TRUE(waitFor([&] { return shownUndimmed(corner.block); }, 10000))
          << corner.name << " of the pin " << pin->geometry.width() << "x" << pin->geometry.height() << "+"
          << pin->geometry.x() << "+" << pin->geometry.y() << " does not show the desktop";
    }
    EXPECT_EQ(compareWithPattern(screen().grabScreen(middle), middle.topLeft()).count, 0)
        << "the pin's picture gave way to the desktop";
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ShapedPin, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace shaped_pin_test
}  // namespace vex::test
