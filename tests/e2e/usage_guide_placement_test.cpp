// The toolbar's usage guide as a person sees it: a selection at the bottom,
// in the middle and at the top of the screen, a drawing tool chosen on the
// toolbar, and the guide shown where it covers neither the toolbar nor the
// selection; and on a desk of two monitors of different sizes, beside the
// toolbar's pickers. Read from the X server (the windows' places) and the
// screen.

#include "e2e/capture_placement_fixture.h"
#include "e2e/vexmora_e2e.h"
#include "platform/data/user_defaults.h"

#include <algorithm>
#include <vector>

namespace usage_guide_placement_test {

namespace {

using namespace vex::test;

class UsageGuidePlacement : public VexmoraE2eTest {};

TEST_P(UsageGuidePlacement, TheGuideNeverCoversTheToolbarWhereverTheSelectionIs) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  // The guide is a setting a new user turns on first.
  vex::platform::UserDefaults defaults(environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                                       QStringLiteral("/com.vexmora.Vexmora/defaults.plist"));
  ASSERT_TRUE(defaults.setBool(QStringLiteral("ToolbarUsageGuideEnabled"), true));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QSize size = screen().screenSize();
  const struct {
    const char* name;
    QRect selection;
  } cases[] = {
      {"bottom", QRect(size.width() / 4, size.height() - 360, size.width() / 2, 300)},
      {"middle", QRect(size.width() / 4, size.height() / 2 - 150, size.width() / 2, 300)},
      {"top", QRect(size.width() / 4, 40, size.width() / 2, 300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen().movePointer(c.selection.x(), c.selection.y());
    ASSERT_TRUE(openCapture());
    drag(c.selection);
    const std::optional<MappedWindow> toolbar = toolbarWindow();
    ASSERT_TRUE(toolbar) << "no toolbar";
    ASSERT_TRUE(clickToolbarAction("arrow"));
    // The guide: one more window of ours, 360 wide, beside the capture and the toolbar.
    const auto isGuide = [&](const MappedWindow& w) {
      return w.geometry.width() == 360 && w.geometry != toolbar->geometry && screenRect().contains(w.geometry);
    };
    std::optional<MappedWindow> guide = waitForResidentWindow(isGuide);
    ASSERT_TRUE(guide) << "no usage guide";
    // Drawn in front where it stays: its dark panel shows on the screen, not
    // the picture, at the place read twice alike (it moves off a picker that
    // shows after it, as a person sees it go there).
    const bool drawn = waitFor(
        [&] {
          const std::optional<MappedWindow> before = guide;
          guide.reset();
          for (const MappedWindow& w : residentWindows())
            if (isGuide(w)) guide = w;
          return guide && before && guide->id == before->id && guide->geometry == before->geometry &&
                 fractionShown(guide->geometry.adjusted(12, 12, -12, -12),
                               [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5;
        },
        8000);
    ASSERT_TRUE(guide) << "the guide went" << (captureWindows().empty() ? " with the capture;" : ";")
                       << describeWindows(residentWindows());
    EXPECT_TRUE(drawn) << "the guide is not on the screen: guide " << guide->id << " at " << guide->geometry.x() << ","
                       << guide->geometry.y() << " " << guide->geometry.width() << "x" << guide->geometry.height()
                       << (captureWindows().empty() ? ", the capture has closed;" : ";")
                       << describeWindows(residentWindows());
    EXPECT_FALSE(guide->geometry.intersects(toolbar->geometry))
        << "the guide covers the toolbar: guide " << guide->geometry.x() << "," << guide->geometry.y() << " toolbar "
        << toolbar->geometry.x() << "," << toolbar->geometry.y();
    EXPECT_FALSE(guide->geometry.intersects(c.selection)) << "the guide covers the selection with places left free";
    // Esc leaves the tool (its palette with the variant strip goes), then the
    // capture: one key each, awaited, so that no Esc meant for this capture is
    // still on its way when the next one opens.
    const auto isArrowPalette = [](const MappedWindow& w) { return w.geometry.size() == QSize(228, 92); };
    ASSERT_TRUE(waitForResidentWindow(isArrowPalette, 15000)) << "the arrow's palette does not show";
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor(
        [&] {
          const std::vector<MappedWindow> shown = residentWindows();
          return std::none_of(shown.begin(), shown.end(), isArrowPalette);
        },
        15000))
        << "the arrow's palette stays after Esc";
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000)) << "the capture stays after Esc";
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// The guide on a desk of a 1920x1080 monitor with a 3840x2160 one at its
// right (a screen of its own, 5760x2160), with the selection on either: with
// the arrow's palette open, then the text tool's palette and its font list
// where the guide stands by default, the guide lies whole on the selection's
// monitor, covers none of them and shows on the screen wherever it has room;
// in Chinese at scale 1 on both monitors and in English at scale 2 on the
// large one (the small one, 540 points high at scale 2, has no room for that
// selection with the pickers under it).
class UsageGuidePlacementOnADesk : public CapturePlacementTest {
 protected:
  static constexpr QRect kSmall{0, 0, 1920, 1080}, kLarge{1920, 0, 3840, 2160};

  void SetUp() override {
    CapturePlacementTest::SetUp();
    setDesk({kSmall, kLarge});
  }

  // A selection above the guide's usual place (centred 12 points above the
  // monitor's bottom) whose text palette and font list fall into that place:
  // 500 x 272 points, 260 left of the monitor's centre, its top 580 points
  // above the monitor's bottom.
  static QRect selectionOn(const QRect& monitor, int s) {
    const QPoint bottomCentre(monitor.center().x() + 1, monitor.bottom() + 1);
    return QRect(bottomCentre + QPoint(-260, -580) * s, QSize(500, 272) * s);
  }

  // The guide shown now is drawn: its dark panel on the screen.
  void expectGuideDrawn(const char* state) {
    std::optional<QRect> guide;
    const bool drawn = waitFor(
        [&] {
          guide.reset();
          for (const MappedWindow& w : shownBesideCapture())
            if (isGuide(w)) guide = w.geometry;
          if (!guide) return true;  // hidden where it has no room: expectPlacedApart tells
          const int m = 12 * look_.scale;
          return fractionShown(guide->adjusted(m, m, -m, -m), [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5;
        },
        10000);
    EXPECT_TRUE(drawn) << "the guide at " << guide->x() << "," << guide->y() << " is not on the screen (" << state
                       << ")";
  }
};

TEST_P(UsageGuidePlacementOnADesk, TheGuideLiesOnTheSelectionsMonitorClearOfTheToolbarAndItsPickers) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  const struct {
    Look look;
    std::vector<QRect> monitors;
  } looks[] = {{{"zh_CN", 1}, {kSmall, kLarge}}, {{"en_US", 2}, {kLarge}}};
  for (const auto& [look, monitors] : looks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    const int s = look.scale;
    for (const QRect& monitor : monitors) {
      const QRect selection = selectionOn(monitor, s);
      SCOPED_TRACE(std::string(monitor == kSmall ? "on the small monitor, " : "on the large monitor, ") +
                   look.language + " scale " + std::to_string(s));
      selectOn(monitor);
      screen().movePointer(selection.x(), selection.y());
      ASSERT_TRUE(openCaptureWith('a', 0xffe1)) << "no capture under the pointer";  // Super+Shift+A
      ASSERT_NO_FATAL_FAILURE(learnGuideSize());
      drag(selection);
      const std::optional<MappedWindow> bar =
          waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == toolbarSize(); });
      ASSERT_TRUE(bar) << "no toolbar";
      const auto isToolbar = [&](const MappedWindow& w) { return w.id == bar->id; };
      const auto clickAt = [&](QPoint at) {
        screen().movePointer(at.x() - 3, at.y());
        screen().click(at);
      };
      // The arrow: its palette beside the toolbar.
      clickAt(toolbarButtonCentre(*bar, "arrow"));
      const auto isArrowPalette = [&](const MappedWindow& w) { return w.geometry.size() == QSize(228, 92) * s; };
      ASSERT_TRUE(waitForResidentWindow(isArrowPalette, 15000)) << "the arrow was not taken";
      expectPlacedApart("the arrow's palette open",
                        [&](const MappedWindow& w) { return isToolbar(w) || isArrowPalette(w); }, "arrow");
      expectGuideDrawn("the arrow's palette open");
      // The text tool: its palette, then the font list under it.
      clickAt(toolbarButtonCentre(*bar, "text"));
      const auto isTextPalette = [&](const MappedWindow& w) { return w.geometry.size() == QSize(228, 72) * s; };
      const std::optional<MappedWindow> palette = waitForResidentWindow(isTextPalette, 15000);
      ASSERT_TRUE(palette) << "the text tool was not taken";
      clickAt(palette->geometry.topLeft() + QPoint(75, 43) * s);  // the font field
      const auto isFontList = [&](const MappedWindow& w) { return w.geometry.size() == QSize(150, 140) * s; };
      ASSERT_TRUE(waitForResidentWindow(isFontList, 15000)) << "the font list did not open";
      expectPlacedApart("the font list open",
                        [&](const MappedWindow& w) { return isToolbar(w) || isTextPalette(w) || isFontList(w); },
                        "text");
      expectGuideDrawn("the font list open");
      // Esc closes the font list, the next leaves the tool, the last the capture.
      ASSERT_NO_FATAL_FAILURE(leaveCapture(3));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UsageGuidePlacement, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, UsageGuidePlacementOnADesk, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace usage_guide_placement_test
