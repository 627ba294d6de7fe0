// A capture made while the settings window is open hides it first: the
// frozen picture then shows what the window beneath it draws there, never
// the plain background the server fills the uncovered part with until that
// window's program repaints. Here the program beneath is slow to repaint
// (as one on a busy machine is): a document window of the test, the settings
// window opened over it. Read from the screen while the capture
// shows its frozen picture. Once more with every core busy, as on the
// machine where a hole showed.

#include "e2e/scrolling_document_window.h"
#include "e2e/vexmora_e2e.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace frozen_picture_uncovered_test {

namespace {

using namespace vex::test;

class FrozenPictureUncovered : public VexmoraE2eTest {
 protected:
  void frozenPictureShowsTheWindowBeneath(bool busy);
  void secondHotKeyFreezesTheRedrawnDesktop(bool busy);

  // The part of `inner` that shows the window's document, as it is or dimmed
  // by the capture; where one of `ours` stands counts as shown.
  double documentShown(const ScrollingDocumentWindow& beneath, const QRect& inner, const std::vector<QRect>& ours) {
    const auto near = [](QRgb c, QRgb rgb, int permille) {
      return std::abs(qRed(c) - qRed(rgb) * permille / 1000) <= 4 &&
             std::abs(qGreen(c) - qGreen(rgb) * permille / 1000) <= 4 &&
             std::abs(qBlue(c) - qBlue(rgb) * permille / 1000) <= 4;
    };
    const QRect place = beneath.geometry();
    return fractionShown(inner, [&](QPoint p, QRgb c) {
      if (std::any_of(ours.begin(), ours.end(), [&](const QRect& r) { return r.contains(p); })) return true;
      const QRgb d = beneath.documentPixel(p.x() - place.x(), beneath.offset() + p.y() - place.y());
      return near(c, d, 1000) || near(c, d, 600);
    });
  }
};

void FrozenPictureUncovered::frozenPictureShowsTheWindowBeneath(bool busy) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
  // Most of the screen: the settings window of the first launch opens over it.
  // Under a window manager an ordinary window among the others, which the
  // settings window can stand in front of.
  ScrollingDocumentWindow beneath(QRect(100, 60, 1720, 960), 2000, 20,
                                  underWindowManager() ? ScrollingDocumentWindow::Stacking::Managed
                                                       : ScrollingDocumentWindow::Stacking::AboveAll);
  ASSERT_TRUE(waitFor([&] { return beneath.shown(); }, 15000)) << "the window of the test did not show";
  ASSERT_NO_FATAL_FAILURE(startResident());
  const std::optional<MappedWindow> settings = settingsWindowShown();
  ASSERT_TRUE(settings) << "no settings window";
  const QRect place = beneath.geometry();
  const QRect stood = settings->geometry.intersected(place);
  ASSERT_GT(stood.width() * stood.height(), 100 * 100) << "the settings window does not stand over the test's window";
  // The settings window stands in front of it.
  const QPoint middle = stood.center();
  ASSERT_TRUE(waitFor(
      [&] {
        return screen().pixelAt(middle) !=
               beneath.documentPixel(middle.x() - place.x(), beneath.offset() + middle.y() - place.y());
      },
      15000))
      << "the settings window is not in front of the test's window";
  // From now on its program repaints 0.6 s after an exposure, showing its
  // black background meanwhile.
  beneath.paintAfter(600);
  screen().movePointer(screenRect().right() - 4, screenRect().bottom() - 4);
  std::optional<EveryCoreBusy> cores;
  if (busy) cores.emplace();
  ASSERT_TRUE(openCapture());
  // The frozen picture where the settings window stood: the document, as it
  // is or dimmed by the capture, at every pixel.
  const QRect inner = stood.adjusted(4, 4, -4, -4);
  // The usage guide shows a moment after the capture opens, over the frozen
  // picture wherever it is placed: the picture is read once it is there.
  ASSERT_TRUE(waitForResidentWindow([](const MappedWindow& w) { return w.geometry.width() == 360; }, 15000))
      << "no usage guide with the capture";
  double shown = 0;
  std::string over;
  EXPECT_TRUE(waitFor(
      [&] {
        // Our windows shown beside the capture (the usage guide, which may
        // come a moment later and stand there) are not the frozen picture.
        std::vector<QRect> ours;
        over.clear();
        for (const MappedWindow& w : residentWindows()) {
          // The settings window itself is hidden for the capture: shown, it counts against.
          if (w.geometry.contains(screenRect()) || !w.geometry.intersects(inner) || w.geometry == settings->geometry)
            continue;
          ours.push_back(w.geometry);
          over += " " + std::to_string(w.geometry.width()) + "x" + std::to_string(w.geometry.height()) + "+" +
                  std::to_string(w.geometry.x()) + "+" + std::to_string(w.geometry.y());
        }
        shown = documentShown(beneath, inner, ours);
        return shown > 0.99;
      },
      10000))
      << "where the settings window stood (" << inner.x() << "," << inner.y() << " " << inner.width() << "x"
      << inner.height() << ") the frozen picture shows the document at " << shown << " of its pixels"
      << (over.empty() ? std::string() : ", not counting our windows over it:" + over);
  cores.reset();
  tapKey(0xff1b);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000)) << "the capture stays after Esc";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// The capture hot key pressed again during a capture (a person starting
// over): the new frozen picture shows the windows the old capture covered as
// they draw again, the test's slow window and the tray icon, never the plain
// fills the server leaves until their programs repaint.
void FrozenPictureUncovered::secondHotKeyFreezesTheRedrawnDesktop(bool busy) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ScrollingDocumentWindow beneath(QRect(100, 60, 1720, 900), 2000, 20,
                                  underWindowManager() ? ScrollingDocumentWindow::Stacking::Managed
                                                       : ScrollingDocumentWindow::Stacking::AboveAll);
  ASSERT_TRUE(waitFor([&] { return beneath.shown(); }, 15000)) << "the window of the test did not show";
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  const std::optional<MappedWindow> icon = trayIconWindow();
  ASSERT_TRUE(icon) << "no tray icon";
  const auto colours = [&](const QRect& area) {
    const QImage shown = screen().grabScreen(area).convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> seen;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width() && seen.size() < 3; ++x)
        if (std::find(seen.begin(), seen.end(), shown.pixel(x, y)) == seen.end()) seen.push_back(shown.pixel(x, y));
    return seen.size();
  };
  ASSERT_TRUE(waitFor([&] { return colours(icon->geometry) >= 3; }, 15000)) << "the tray icon is not drawn";
  screen().movePointer(screenRect().right() - 4, screenRect().bottom() - 4);
  ASSERT_TRUE(openCapture());
  // From now on the window's program repaints 0.6 s after an exposure,
  // showing its black background meanwhile.
  beneath.paintAfter(600);
  std::optional<EveryCoreBusy> cores;
  if (busy) cores.emplace();
  ASSERT_TRUE(openCapture()) << "the second hot key started no capture";
  const QRect place = beneath.geometry();
  const QRect inner = place.adjusted(8, 8, -8, -8);
  double shown = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        // Our windows shown beside the capture (its usage guide) are not the frozen picture.
        std::vector<QRect> ours;
        for (const MappedWindow& w : residentWindows())
          if (!w.geometry.contains(screenRect()) && w.geometry.intersects(inner)) ours.push_back(w.geometry);
        shown = documentShown(beneath, inner, ours);
        return shown > 0.99;
      },
      10000))
      << "the new frozen picture shows the window's document at " << shown << " of its pixels";
  EXPECT_GE(colours(icon->geometry), 3u) << "the tray icon is a plain square in the new frozen picture";
  cores.reset();
  tapKey(0xff1b);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000)) << "the capture stays after Esc";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(FrozenPictureUncovered, ASecondHotKeyFreezesTheDesktopRedrawn) { secondHotKeyFreezesTheRedrawnDesktop(false); }
TEST_P(FrozenPictureUncovered, ASecondHotKeyFreezesTheDesktopRedrawnWithEveryCoreBusy) {
  secondHotKeyFreezesTheRedrawnDesktop(true);
}

TEST_P(FrozenPictureUncovered, TheFrozenPictureShowsWhatTheWindowBeneathTheSettingsWindowDraws) {
  frozenPictureShowsTheWindowBeneath(false);
}
TEST_P(FrozenPictureUncovered, TheFrozenPictureShowsWhatTheWindowBeneathDrawsWithEveryCoreBusy) {
  frozenPictureShowsTheWindowBeneath(true);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FrozenPictureUncovered, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace frozen_picture_uncovered_test
