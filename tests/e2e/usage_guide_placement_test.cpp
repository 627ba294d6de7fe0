// The toolbar's usage guide as a person sees it: a selection at the bottom,
// in the middle and at the top of the screen, a drawing tool chosen on the
// toolbar, and the guide shown where it covers neither the toolbar nor the
// selection. Read from the X server (the windows' places) and the screen.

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
    const std::optional<MappedWindow> guide = waitForResidentWindow([&](const MappedWindow& w) {
      return w.geometry.width() == 360 && w.geometry != toolbar->geometry && screenRect().contains(w.geometry);
    });
    ASSERT_TRUE(guide) << "no usage guide";
    EXPECT_FALSE(guide->geometry.intersects(toolbar->geometry))
        << "the guide covers the toolbar: guide " << guide->geometry.x() << "," << guide->geometry.y() << " toolbar "
        << toolbar->geometry.x() << "," << toolbar->geometry.y();
    EXPECT_FALSE(guide->geometry.intersects(c.selection)) << "the guide covers the selection with places left free";
    // Drawn in front: its dark panel shows on the screen, not the picture.
    EXPECT_TRUE(waitFor(
        [&] {
          return fractionShown(guide->geometry.adjusted(12, 12, -12, -12),
                               [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5;
        },
        8000))
        << "the guide is not on the screen";
    // Esc leaves the tool (its guide goes), then the capture: one key each,
    // awaited, so that no Esc meant for this capture is still on its way when
    // the next one opens.
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor(
        [&] {
          const std::vector<MappedWindow> shown = residentWindows();
          return std::none_of(shown.begin(), shown.end(),
                              [&](const MappedWindow& w) { return w.geometry == guide->geometry; });
        },
        15000))
        << "the guide stays after Esc";
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000)) << "the capture stays after Esc";
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UsageGuidePlacement, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace usage_guide_placement_test
