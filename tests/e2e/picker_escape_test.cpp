// Esc pressed in an open picker of the capture's toolbar ends that picker
// only, end to end: the real vexmora binary on a private Xvfb, without a
// window manager and under openbox, played through XTest. The pickers never
// take the keyboard, so their Esc reaches the capture: with the colour grid,
// the sticker grid, the variant strip or the font list (over a text being
// typed) open, one Esc closes that picker and the capture stays with what
// was drawn on it; the next Esc, with no picker open, does what it always
// does (cancels the text, ends the capture). A save dialog left with Esc
// gives the capture back as it was, its open picker with it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "e2e/vexmora_e2e.h"

namespace picker_escape_test {

namespace {

using vex::test::MappedWindow;
using vex::test::waitFor;

constexpr uint32_t kEscape = 0xff1b;

// The condition holds, unbroken, for `milliseconds` (a capture that an Esc
// ended takes a moment to leave the screen).
bool holdsFor(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    if (!condition()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(10);
  }
  return condition();
}

// Calm cells of mid colours: no channel reaches 200 or drops under 60, so
// the annotations' default red stands out wherever it is drawn.
QImage calmPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x)
      line[x] = qRgb(60 + ((x / 64) * 37) % 120, 60 + ((y / 64) * 53) % 120, 90 + ((x / 64 + y / 64) * 29) % 100);
  }
  return image;
}

bool isAnnotationRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 100 && qBlue(c) < 100; }

class PickerEscape : public vex::test::VexmoraE2eTest {
 protected:
  int scale() const { return qRound(uiScale()); }

  // A window of that size shown now (the pickers' sizes are their own).
  std::optional<QRect> shownWindowOfSize(QSize size) {
    for (const MappedWindow& w : screen().mappedTopLevels())
      if (w.geometry.size() == size) return w.geometry;
    return std::nullopt;
  }
  bool shown(QSize pointSize) { return shownWindowOfSize(pointSize * scale()).has_value(); }
  bool captureShown() { return shownWindowOfSize(screen().screenSize()).has_value(); }

  // The resident at `scale` in `language`, a capture with a selection whose
  // toolbar is drawn under it.
  void openCaptureAndSelect(int s, const char* language) {
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
      forgetFirstLaunch();
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    ASSERT_TRUE(showPicture(calmPicture(screen().screenSize())));
    ASSERT_NO_FATAL_FAILURE(startResident());
    // Wide enough at scale 2 for the toolbar to stand under it.
    selection_ = s == 1 ? QRect(QPoint(333, 217), QSize(501, 263)) : QRect(QPoint(334, 150), QSize(1200, 264));
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
    const std::optional<MappedWindow> bar = drawnToolbarWindow();
    ASSERT_TRUE(bar) << "no toolbar under the selection";
    toolbar_ = *bar;
  }

  // Clicks a toolbar button once it shows where the toolbar's layout puts it.
  void clickButton(std::string_view action) {
    const std::optional<QPoint> at = toolbarActionCentreOn(toolbar_, action);
    ASSERT_TRUE(at) << action;
    screen().movePointer(at->x() - 3, at->y());
    screen().click(*at);
  }
  void clickAt(QPoint p) {
    screen().movePointer(p.x() - 2, p.y());
    screen().click(p);
  }

  // A brush stroke across the selection's upper part, seen on the screen.
  void drawStroke() {
    const int s = scale();
    clickButton("brush");
    ASSERT_TRUE(waitFor([&] { return shown({228, 34}); }, 15000)) << "the brush's palette";
    const int y = selection_.y() + 40 * s;
    const QPoint from(selection_.x() + 40 * s, y), to(selection_.x() + 200 * s, y);
    screen().movePointer(from.x(), from.y());
    screen().pressButton(1);
    for (int step = 1; step <= 10; ++step) {
      screen().movePointer(from.x() + (to.x() - from.x()) * step / 10, y);
      QThread::msleep(5);
    }
    screen().releaseButton(1);
    stroke_ = QRect(QPoint(selection_.x() + 100 * s, y - 6 * s), QSize(40 * s, 12 * s));
    ASSERT_TRUE(waitFor([&] { return strokeShown(); }, 15000)) << "the stroke does not show";
  }
  bool strokeShown() { return fractionShown(stroke_, [](QPoint, QRgb c) { return isAnnotationRed(c); }) > 0.1; }

  // Esc has closed the picker (`closed` holds) and nothing more: the
  // capture, its toolbar and its stroke stay on the screen.
  void escClosesOnly(const std::function<bool()>& closed, const std::string& what) {
    tapKey(kEscape);
    ASSERT_TRUE(waitFor(closed, 15000)) << "Esc left the " << what << " open"
                                        << (captureShown() ? "" : ", or ended the capture with it");
    EXPECT_TRUE(holdsFor(
        [&] { return captureShown() && shownWindowOfSize(toolbar_.geometry.size()).has_value() && strokeShown(); },
        1500))
        << "Esc in the " << what << " ended the capture or lost its drawing";
  }

  QRect selection_;
  QRect stroke_;
  MappedWindow toolbar_;
};

// The 48-colour grid, the sticker grid and the variant strip, each closed by
// one Esc (the strip with its tool), at scale 1 and 2; then one Esc with
// nothing open ends the capture.
TEST_P(PickerEscape, EscInAGridOrTheVariantStripClosesItAndKeepsTheCapture) {
  for (const int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect(s, s == 1 ? "en_US" : "zh_CN"));
    ASSERT_NO_FATAL_FAILURE(drawStroke());

    // The colour grid: the brush's palette grown by its expand toggle.
    const std::optional<QRect> palette = shownWindowOfSize(QSize(228, 34) * s);
    ASSERT_TRUE(palette);
    clickAt(palette->topLeft() + QPoint(18, 17) * s);
    ASSERT_TRUE(waitFor([&] { return shown({228, 116}); }, 15000)) << "the grid does not open";
    ASSERT_NO_FATAL_FAILURE(escClosesOnly([&] { return !shown({228, 116}) && shown({228, 34}); }, "colour grid"));

    // The sticker grid.
    clickButton("sticker");
    ASSERT_TRUE(waitFor([&] { return shown({176, 136}); }, 15000)) << "the sticker grid does not open";
    ASSERT_NO_FATAL_FAILURE(escClosesOnly([&] { return !shown({176, 136}); }, "sticker grid"));

    // The frame tool's six variants under its colour row: Esc leaves the
    // tool, its palette going with the strip.
    clickButton("frame");
    ASSERT_TRUE(waitFor([&] { return shown({228, 34 + 34}); }, 15000)) << "the variant strip does not open";
    ASSERT_NO_FATAL_FAILURE(escClosesOnly([&] { return !shown({228, 68}) && !shown({228, 34}); }, "variant strip"));

    // Nothing open: Esc ends the capture as ever.
    tapKey(kEscape);
    EXPECT_TRUE(waitUntilCaptureEnded()) << "Esc with no picker open left the capture";
    EXPECT_TRUE(residentRunning());
  }
}

// A text being typed under the open font list: Esc closes the list and the
// text stays in its editor; the next Esc cancels the text as ever, and the
// one after ends the capture. In English at scale 1 and Chinese at scale 2.
TEST_P(PickerEscape, EscInTheFontListWhileTypingClosesTheListAndKeepsTheText) {
  const struct {
    const char* language;
    int scale;
  } looks[] = {{"en_US", 1}, {"zh_CN", 2}};
  for (const auto& look : looks) {
    const int s = look.scale;
    SCOPED_TRACE(std::string(look.language) + " at scale " + std::to_string(s));
    ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect(s, look.language));
    clickButton("text");
    std::optional<QRect> palette;
    ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 72) * s)).has_value(); }, 15000));

    // A text begun in the selection's left half and typed into.
    const QPoint at(selection_.x() + 60 * s, selection_.y() + 100 * s);
    clickAt(at);
    const QRect textBox(at - QPoint(10, 20) * s, QSize(160, 50) * s);
    const auto textInk = [&] { return fractionShown(textBox, [](QPoint, QRgb c) { return isAnnotationRed(c); }); };
    ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
    typeText("Keep");
    ASSERT_TRUE(waitFor([&] { return textInk() > 0.01; }, 15000)) << "the typed text does not show";
    const double typed = textInk();

    // The font field opens the list over the text being typed.
    clickAt(palette->topLeft() + QPoint(75, 43) * s);
    ASSERT_TRUE(waitFor([&] { return shown({150, 140}); }, 15000)) << "the font list does not open";

    tapKey(kEscape);
    ASSERT_TRUE(waitFor([&] { return !shown({150, 140}); }, 15000)) << "Esc left the font list open";
    EXPECT_TRUE(holdsFor([&] { return captureShown() && shown({228, 72}) && textInk() >= typed * 0.8; }, 1500))
        << "Esc in the font list lost the text being typed (" << textInk() << " of " << typed << ")";

    // The text is still being typed: this Esc cancels it, and the capture stays.
    tapKey(kEscape);
    EXPECT_TRUE(waitFor([&] { return textInk() < typed * 0.2; }, 15000)) << "the second Esc kept the text";
    EXPECT_TRUE(holdsFor([&] { return captureShown(); }, 1000)) << "the second Esc ended the capture";
    tapKey(kEscape);
    EXPECT_TRUE(waitUntilCaptureEnded()) << "Esc with nothing open left the capture";
    EXPECT_TRUE(residentRunning());
  }
}

// The save dialog left with Esc: the capture comes back as it was, its grown
// colour grid and its stroke with it; Esc then closes the grid, and the next
// one ends the capture.
TEST_P(PickerEscape, EscInTheSaveDialogGivesTheCaptureBackWithItsOpenPicker) {
  ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect(1, "en_US"));
  ASSERT_NO_FATAL_FAILURE(drawStroke());
  const std::optional<QRect> palette = shownWindowOfSize(QSize(228, 34));
  ASSERT_TRUE(palette);
  clickAt(palette->topLeft() + QPoint(18, 17));
  ASSERT_TRUE(waitFor([&] { return shown({228, 116}); }, 15000)) << "the grid does not open";

  tapKey('s', {0xffe3});  // Ctrl+S
  ASSERT_TRUE(saveDialogWithTheKeyboard(nullptr, 20000)) << "no save dialog with the keyboard";
  tapKey(kEscape);
  ASSERT_TRUE(waitFor([&] { return captureShown() && strokeShown(); }, 15000)) << "the capture did not come back";
  EXPECT_TRUE(waitFor([&] { return shown({228, 116}); }, 15000)) << "the grid open before the dialog is gone";
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000))
      << "the capture did not take the keyboard back";

  ASSERT_NO_FATAL_FAILURE(escClosesOnly([&] { return !shown({228, 116}) && shown({228, 34}); }, "colour grid"));
  tapKey(kEscape);
  EXPECT_TRUE(waitUntilCaptureEnded()) << "Esc with no picker open left the capture";
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PickerEscape, vex::test::kAllWindowManagers, vex::test::windowManagerName);

}  // namespace

}  // namespace picker_escape_test
