// The usage guide is a passive hint: it never lies over the selection a
// person works on, nor over the resize handles around it or its size label.
// Read as a person sees it, from the X server (the windows' places) and the
// screen (the handles drawn, the picture under the guide): a rectangle and a
// GIF selection before the recording, a GIF recording while it runs and a
// scrolling capture while it scrolls, in both UI languages at scale 1 and 2,
// on one 1920x1080 monitor and on a desk of a 1920x1080 monitor beside a
// 2560x1440 one. Where no place is left the guide hides. And without a
// compositor the guide shows the frozen picture through its dark panel,
// never an opaque black box.

#include "e2e/capture_placement_fixture.h"
#include "e2e/scrolling_document_window.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace usage_guide_selection_test {

namespace {

using namespace vex::test;

constexpr uint32_t kSuperL = 0xffeb, kAltL = 0xffe9;

std::string describe(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

// How a selection is made: the capture of the default hot key (a rectangle),
// or a GIF recording's (Super+Alt+G) with its panel under the selection.
enum class Kind { Rectangle, Gif };

class UsageGuideKeepsClearOfTheSelection : public CapturePlacementTest {
 protected:
  int s() const { return look_.scale; }

  // What the guide leaves visible around `selection` (pixels): the selection
  // with its handles (7-point squares centred on its edges, 8 points of
  // reach kept), and its size label, 24 points high and here taken 140
  // points wide (its text is shorter), 6 points above the selection's top
  // edge (inside it, 6 below the top, at the top of the monitor), or 6 points
  // under its bottom edge in a scrolling capture.
  std::vector<QRect> marksOf(const QRect& selection, bool labelBelow = false) {
    const int reach = 8 * s();
    std::vector<QRect> marks{selection.adjusted(-reach, -reach, reach, reach)};
    const QSize label = QSize(140, 24) * s();
    const int gap = 6 * s();
    int top = labelBelow ? selection.bottom() + 1 + gap : selection.top() - gap - label.height();
    if (!labelBelow && top < monitor().top() + gap) top = selection.top() + gap;
    marks.emplace_back(QPoint(selection.left(), top), label);
    return marks;
  }

  // The guides shown now that cover one of `marks`, described ("" for none).
  std::string guideOver(const std::vector<QRect>& marks) {
    std::string over;
    for (const MappedWindow& w : shownBesideCapture())
      if (isGuide(w))
        for (const QRect& mark : marks)
          if (w.geometry.intersects(mark)) over += " guide " + describe(w.geometry) + " over " + describe(mark);
    return over;
  }

  // Waits until no guide covers the selection's marks, and the top handles
  // of the selection show on the screen: white squares on its top edge.
  void expectSelectionShown(const QRect& selection, const char* state, bool handles = true) {
    SCOPED_TRACE(std::string(state) + ", " + look_.language + " scale " + std::to_string(s()));
    std::string over;
    EXPECT_TRUE(waitFor([&] { return (over = guideOver(marksOf(selection))).empty(); }, 10000))
        << "the usage guide covers the selection's marks:" << over;
    if (!handles) return;
    const QPoint tops[] = {selection.topLeft(), QPoint(selection.left() + selection.width() / 2, selection.top()),
                           QPoint(selection.left() + selection.width(), selection.top())};
    for (const QPoint& at : tops) {
      const QRect square(at - QPoint(1, 1), QSize(3, 3));
      EXPECT_TRUE(waitFor(
          [&] {
            return fractionShown(square, [](QPoint, QRgb c) {
                     return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235;
                   }) >= 0.4;
          },
          10000))
          << "the handle at " << at.x() << "," << at.y() << " does not show; our windows over it:" << [&] {
               std::vector<MappedWindow> over;
               for (const MappedWindow& w : shownBesideCapture())
                 if (w.geometry.intersects(square)) over.push_back(w);
               return describeWindows(over);
             }();
    }
  }

  // Opens the capture of `kind` on the selection's monitor, sees the guide
  // as it opens, drags out the selection and waits for its control (the
  // toolbar or the GIF panel).
  std::optional<MappedWindow> select(Kind kind, const QRect& selection) {
    screen().movePointer(selection.x(), selection.y());
    if (kind == Kind::Rectangle) {
      EXPECT_TRUE(openCaptureWith('a', 0xffe1)) << "no capture under the pointer";  // Super+Shift+A
    } else {
      EXPECT_TRUE(openCaptureWith('g', kAltL)) << "no GIF capture under the pointer";
    }
    learnGuideSize();
    guidePlaces_.clear();
    if (const auto guide = waitForResidentWindow([&](const MappedWindow& w) { return isGuide(w); }, 15000))
      guidePlaces_.push_back(guide->geometry);
    drag(selection);
    // The colour HUD beside the pointer stays away from the selection.
    screen().movePointer(monitor().left() + 20, monitor().top() + 20);
    const QSize control = kind == Kind::Rectangle ? toolbarSize() : QSize(212, 44) * s();
    const std::optional<MappedWindow> shown = waitForResidentWindow(
        [&](const MappedWindow& w) {
          return kind == Kind::Rectangle ? w.geometry.size() == control
                                         : isCapturePanel(w.geometry.size(), control);
        },
        15000);
    EXPECT_TRUE(shown) << (kind == Kind::Rectangle ? "no toolbar" : "no GIF panel");
    return shown;
  }

  // The share of `place`, less `spared`, that shows neither the desktop as
  // the capture dims it nor the desktop as it is (inside a recorded region):
  // a picture of ours no window of ours stands for.
  double strayShare(const QRect& place, const std::vector<QRect>& spared) {
    const QImage shown = screen().grabScreen(place).convertToFormat(QImage::Format_RGB32);
    const auto near = [](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4 &&
             std::abs(qBlue(a) - qBlue(b)) <= 4;
    };
    int looked = 0, stray = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QPoint p = place.topLeft() + QPoint(x, y);
        if (std::any_of(spared.begin(), spared.end(), [&](const QRect& r) { return r.contains(p); })) continue;
        ++looked;
        const QRgb o = patternColor(p.x(), p.y()), c = shown.pixel(x, y);
        if (!shownDimmed(c, o) && !near(c, o)) ++stray;
      }
    return looked < 2000 ? 0 : double(stray) / looked;
  }

  // Records a GIF of `selection` (its panel up already): all through the
  // recording the guide stays wholly outside the region, the region shows
  // the desktop as it is, and from 1.5 s on (a toast's time) nothing of the
  // guide is left on the screen where it stood before (as the capture
  // opened and as the recording started) without the guide itself there.
  void expectTheRecordingShowsNoGuide(const QRect& selection, const MappedWindow& panel) {
    for (const MappedWindow& w : shownBesideCapture())
      if (isGuide(w) && std::find(guidePlaces_.begin(), guidePlaces_.end(), w.geometry) == guidePlaces_.end())
        guidePlaces_.push_back(w.geometry);
    const QPoint start(panel.geometry.right() - 22 * s(), panel.geometry.center().y());
    screen().movePointer(start.x() - 2, start.y());
    screen().click(start);
    // The region undimmed: the recording runs.
    const QRect inside = selection.adjusted(4, 4, -4, -4);
    ASSERT_TRUE(waitFor([&] { return pictureShownUndimmed(inside); }, 15000)) << "the recording did not start";
    QElapsedTimer recording;
    recording.start();
    std::string over, ghost;
    bool undimmed = true;
    // Looked at until the toolbar offers the recording, 3 s later.
    while (!toolbarWindow(0)) {
      const std::string now = guideOver({selection});
      if (over.empty()) over = now;
      if (!pictureShownUndimmed(inside) && !toolbarWindow(0)) undimmed = false;
      if (ghost.empty() && recording.elapsed() >= 1500) {
        const std::vector<MappedWindow> before = shownBesideCapture();
        std::vector<QRect> spared = marksOf(selection);
        for (const MappedWindow& w : before) spared.push_back(w.geometry);
        std::string seen;
        for (const QRect& place : guidePlaces_)
          if (const double share = strayShare(place, spared); share > 0.25)
            seen += " " + std::to_string(int(share * 100)) + " % of " + describe(place);
        // Counted only while the recording still runs as it was looked at.
        const std::vector<MappedWindow> after = shownBesideCapture();
        const bool same = std::equal(before.begin(), before.end(), after.begin(), after.end(),
                                     [](const MappedWindow& a, const MappedWindow& b) {
                                       return a.id == b.id && a.geometry == b.geometry;
                                     });
        if (!seen.empty() && same && pictureShownUndimmed(inside) && !toolbarWindow(0))
          ghost = seen + " at " + std::to_string(recording.elapsed()) + " ms";
      }
      if (recording.elapsed() > 30000) break;
    }
    EXPECT_GT(recording.elapsed(), 1700) << "the recording ended too soon to be looked at";
    EXPECT_TRUE(over.empty()) << "the guide lies over the recorded region:" << over;
    EXPECT_TRUE(undimmed) << "the region did not show the desktop as it is all through the recording";
    EXPECT_TRUE(ghost.empty()) << "a picture of the guide stays where it stood before:" << ghost;
    ASSERT_TRUE(waitFor([&] { return toolbarWindow(0).has_value(); }, 30000)) << "the recording did not end";
  }

  // A list low on the monitor, its region ending a little above the guide's
  // usual place so that the hint under the region falls into it (and the
  // panel at the region's right end does not), scrolled by
  // a scrolling capture: while it scrolls the guide covers neither the region
  // (the list's edge inside it) nor the hint under it that tells how to
  // finish.
  void expectScrollingLeavesTheRegionAndItsHint() {
    const QRect m = monitor();
    const int guideTop = m.bottom() + 1 - (12 + 440) * s();
    const QRect windowRect(m.left() + m.width() / 2 - 260, std::max(m.top() + 100, guideTop - 40 * s() - 300), 700,
                           340);
    auto document = std::make_unique<ScrollingDocumentWindow>(windowRect, 400, 20);
    ASSERT_TRUE(waitFor([&] { return document->shown(); }, 15000));
    // Its hint, 6 points under it, reaches the guide's usual place; the
    // region with its marks does not.
    const QRect region = windowRect.adjusted(20, 20, -20, -(20 + 4 * s()));
    screen().movePointer(region.x(), region.y());
    ASSERT_TRUE(openCaptureWith('l', kAltL)) << "no scrolling capture under the pointer";
    learnGuideSize();
    drag(region);
    const QSize panelSize = QSize(132, 44) * s();
    const std::optional<MappedWindow> panel = waitForResidentWindow(
        [&](const MappedWindow& w) { return isCapturePanel(w.geometry.size(), panelSize); }, 15000);
    ASSERT_TRUE(panel) << "no scrolling panel";
    // Manual: the first notch over the region starts the capture.
    const QPoint modeItem(panel->geometry.left() + 22 * s(), panel->geometry.center().y());
    const QRect modeGlyph(panel->geometry.left() + 8 * s(), panel->geometry.top() + 8 * s(), 28 * s(), 28 * s());
    const QImage automatic = screen().grabScreen(modeGlyph);
    screen().movePointer(modeItem.x() - 2, modeItem.y());
    screen().click(modeItem);
    ASSERT_TRUE(waitFor([&] { return screen().grabScreen(modeGlyph) != automatic; }, 15000))
        << "the mode item did not switch";
    screen().movePointer(region.center().x(), region.center().y());
    screen().pressButton(5);
    screen().releaseButton(5);
    screen().sync();
    ASSERT_TRUE(waitFor([&] { return document->offset() == 20; }, 20000)) << "the capture did not scroll";
    std::string over;
    EXPECT_TRUE(waitFor([&] { return (over = guideOver(marksOf(region, true))).empty(); }, 10000))
        << "while scrolling, the guide covers the region or its hint:" << over;
    // The hint as the screen shows it, whatever its language makes its
    // width: along rows near its top, middle and bottom its dark box runs
    // from the region's left edge until the dimmed desktop shows again, and
    // no guide begins before that.
    std::string cut;
    const bool whole = waitFor(
        [&] {
          const std::vector<MappedWindow> shown = shownBesideCapture();
          for (const int down : {6 + 3, 6 + 12, 6 + 21}) {
            const int row = region.bottom() + 1 + down * s();
            const QImage line =
                screen().grabScreen(QRect(region.left(), row, monitor().right() + 1 - region.left(), 1));
            int desktop = 0, x = 8 * s();
            for (; x < line.width() && desktop < 6; ++x) {
              const QPoint p(region.left() + x, row);
              for (const MappedWindow& w : shown)
                if (isGuide(w) && w.geometry.contains(p)) {
                  cut = " the guide " + describe(w.geometry) + " begins at " + std::to_string(p.x()) + "," +
                        std::to_string(p.y()) + " inside the hint";
                  return false;
                }
              desktop = shownDimmed(line.pixel(x, 0), patternColor(p.x(), p.y())) ? desktop + 1 : 0;
            }
            // At least "ESC" and the box's padding: the hint is there.
            cut = desktop >= 6 ? std::string() : " it runs to the monitor's edge";
            if (x - 6 < 40 * s()) cut = " no hint under the region, " + std::to_string(x - 6) + " pixels of it";
            if (!cut.empty()) return false;
          }
          return true;
        },
        10000);
    EXPECT_TRUE(whole) << "while scrolling, the hint under the region is not whole on the screen:" << cut;
    // Esc ends the capture; its editor's Esc the rest.
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return toolbarWindow(0).has_value() || captureWindows().empty(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
  }

  // Where the guide stood during this capture, pixels.
  std::vector<QRect> guidePlaces_;
};

// On one 1920x1080 monitor: a selection low in the middle (at scale 2 the
// guide has no place left beside it and hides), as a rectangle and as a GIF
// selection before its recording.
TEST_P(UsageGuideKeepsClearOfTheSelection, OnOneMonitorTheGuideLeavesTheSelectionItsHandlesAndLabelVisible) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  const QRect selection(480, 560, 960, 300);
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    for (const Kind kind : {Kind::Rectangle, Kind::Gif}) {
      const std::optional<MappedWindow> control = select(kind, selection);
      ASSERT_TRUE(control);
      expectSelectionShown(selection, kind == Kind::Rectangle ? "a rectangle" : "a GIF selection");
      ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
    }
  }
}

// A desk of a 1920x1080 monitor and a 2560x1440 one at its right (a screen
// of its own, 4480x1440). On each, a selection whose size label falls into
// the top centre, the guide's place once the selection takes the bottom
// centre; on the small one at scale 2 a selection low in the middle.
class UsageGuideKeepsClearOnADesk : public UsageGuideKeepsClearOfTheSelection {
 protected:
  static constexpr QRect kSmall{0, 0, 1920, 1080}, kLarge{1920, 0, 2560, 1440};
  void SetUp() override {
    UsageGuideKeepsClearOfTheSelection::SetUp();
    setDesk({kSmall, kLarge});
  }
  // 80 points right of the monitor's centre, its top 462 points down (the
  // label ends 6 points above it, under the guide's top place), 300 x 200.
  QRect labelUnderTopPlace(const QRect& m) const {
    return QRect(m.topLeft() + QPoint(m.width() / 2 + 80 * s(), 462 * s()), QSize(300, 200) * s());
  }
};

TEST_P(UsageGuideKeepsClearOnADesk, TheGuideLeavesTheSelectionItsHandlesAndLabelVisibleOnEitherMonitor) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    for (const QRect& m : {kSmall, kLarge}) {
      const QRect selection = look.scale == 2 && m == kSmall ? QRect(480, 560, 960, 300) : labelUnderTopPlace(m);
      SCOPED_TRACE(m == kSmall ? "on the 1920x1080 monitor" : "on the 2560x1440 monitor");
      selectOn(m);
      for (const Kind kind : {Kind::Rectangle, Kind::Gif}) {
        const std::optional<MappedWindow> control = select(kind, selection);
        ASSERT_TRUE(control);
        expectSelectionShown(selection, kind == Kind::Rectangle ? "a rectangle" : "a GIF selection");
        ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
      }
    }
  }
}

// While a GIF recording runs the guide stays wholly outside the recorded
// region, and the region shows the desktop as it is all along (no guide drawn
// into it, no picture of it left behind). Low in the middle: before the
// recording, the guide's usual place and the panel's both lie around it.
QRect lowInTheMiddle(const QRect& m) { return QRect(m.left() + m.width() / 2 - 180, m.bottom() + 1 - 480, 360, 240); }

TEST_P(UsageGuideKeepsClearOfTheSelection, WhileAGifRecordsTheRegionShowsNoGuide) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    SCOPED_TRACE(std::string(look.language) + " scale " + std::to_string(look.scale));
    const QRect selection = lowInTheMiddle(monitor());
    const std::optional<MappedWindow> panel = select(Kind::Gif, selection);
    ASSERT_TRUE(panel);
    expectSelectionShown(selection, "before the recording");
    ASSERT_NO_FATAL_FAILURE(expectTheRecordingShowsNoGuide(selection, *panel));
    ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
  }
}

// While a scrolling capture scrolls a list, the guide covers neither the
// region (the list's edge inside it) nor the hint under it that tells how
// to finish.
TEST_P(UsageGuideKeepsClearOfTheSelection, WhileAScrollingCaptureScrollsTheGuideLeavesTheRegionAndItsHintVisible) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    SCOPED_TRACE(std::string(look.language) + " scale " + std::to_string(look.scale));
    ASSERT_NO_FATAL_FAILURE(expectScrollingLeavesTheRegionAndItsHint());
  }
}

// Without a compositor (neither setup of the test runs one) the guide is
// drawn over the capture's frozen picture as its translucent panel looks:
// the dimmed desktop shows through its dark panel, darkened to 18 %.
TEST_P(UsageGuideKeepsClearOfTheSelection, TheGuideShowsTheFrozenPictureThroughItsPanel) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    SCOPED_TRACE(std::string(look.language) + " scale " + std::to_string(look.scale));
    screen().movePointer(40, 40);
    ASSERT_TRUE(openCaptureWith('a', 0xffe1)) << "no capture under the pointer";
    std::optional<MappedWindow> guide;
    ASSERT_TRUE(waitFor(
        [&] {
          for (const MappedWindow& w : shownBesideCapture())
            if (isGuide(w)) guide = w;
          return guide.has_value();
        },
        15000))
        << "no usage guide as the capture opens";
    // The panel's own area between its rows' texts and caps is most of it:
    // there the picture, dimmed by the capture (60 %) and by the panel
    // (black at 82 %), shows through.
    const QRect panel = guide->geometry.adjusted(12 * s(), 12 * s(), -12 * s(), -12 * s());
    const auto throughThePanel = [](QPoint p, QRgb c) {
      const QRgb o = patternColor(p.x(), p.y());
      // Dimmed by the capture, or not where the desktop under the pointer is
      // highlighted as a whole.
      for (const int permille : {108, 180}) {
        const auto near = [&](int shown, int original) { return std::abs(shown - original * permille / 1000) <= 4; };
        if (near(qRed(c), qRed(o)) && near(qGreen(c), qGreen(o)) && near(qBlue(c), qBlue(o))) return true;
      }
      return false;
    };
    const auto opaque = [](QPoint p, QRgb c) {
      const QRgb o = patternColor(p.x(), p.y());
      return qRed(c) + qGreen(c) + qBlue(c) <= 6 && qRed(o) + qGreen(o) + qBlue(o) > 120;
    };
    double through = 0, black = 0;
    EXPECT_TRUE(waitFor(
        [&] {
          through = fractionShown(panel, throughThePanel);
          black = fractionShown(panel, opaque);
          return through > 0.5 && black < 0.05;
        },
        10000))
        << "the guide's panel shows the picture under it at " << through << " of its pixels, black at " << black;
    ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
  }
}

// The same on either monitor of the desk: a GIF recording low in the middle
// of the monitor, and a scrolling capture of a list low on it.
TEST_P(UsageGuideKeepsClearOnADesk, WhileAGifRecordsOrAScrollingCaptureScrollsOnEitherMonitorTheGuideKeepsClear) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    for (const QRect& m : {kSmall, kLarge}) {
      SCOPED_TRACE(std::string(m == kSmall ? "on the 1920x1080 monitor, " : "on the 2560x1440 monitor, ") +
                   look.language + " scale " + std::to_string(look.scale));
      selectOn(m);
      const QRect selection = lowInTheMiddle(m);
      const std::optional<MappedWindow> panel = select(Kind::Gif, selection);
      ASSERT_TRUE(panel);
      expectSelectionShown(selection, "before the recording");
      ASSERT_NO_FATAL_FAILURE(expectTheRecordingShowsNoGuide(selection, *panel));
      ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
      ASSERT_NO_FATAL_FAILURE(expectScrollingLeavesTheRegionAndItsHint());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UsageGuideKeepsClearOfTheSelection, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, UsageGuideKeepsClearOnADesk, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace usage_guide_selection_test
