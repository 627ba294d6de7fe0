// The windows of a capture as a person meets them, read from the X server:
// with the usage guide on, the toolbar under a selection in the middle of the
// screen, the colour HUD beside the pointer and the GIF capture panel under a
// selection low in the middle. No two of our windows cover each other, each
// lies inside the monitor of the selection, the controls (toolbar, capture
// panel) stand in front of every other window of ours, and the guide and the
// colour HUD show wherever they have room. In both UI languages, at scale 1
// and 2, on one monitor and on a desk of two monitors of different sizes.

#include "e2e/capture_placement_fixture.h"

#include <algorithm>

namespace capture_window_placement_test {

namespace {

using namespace vex::test;

class CaptureWindowPlacement : public CapturePlacementTest {};

TEST_P(CaptureWindowPlacement, TheGuideAndTheColourHudKeepClearOfTheToolbar) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  const QSize size = screenRect().size();
  // A selection in the middle: the toolbar under it falls where the guide
  // stands by default, 12 above the bottom of the screen.
  const QRect selection(size.width() / 5, size.height() * 3 / 10, size.width() / 3, size.height() / 4);
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    screen().movePointer(selection.x(), selection.y());
    ASSERT_TRUE(openCapture());
    ASSERT_NO_FATAL_FAILURE(learnGuideSize());
    drag(selection);
    const std::optional<MappedWindow> bar =
        waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == toolbarSize(); });
    ASSERT_TRUE(bar) << "no toolbar (" << look.language << ", scale " << look.scale << ")";
    const auto isToolbar = [&](const MappedWindow& w) { return w.id == bar->id; };
    if (look.scale == 1) {
      // Room is left above the selection: the guide shows there.
      EXPECT_TRUE(waitForResidentWindow([&](const MappedWindow& w) {
        return w.geometry.width() == 360 && !w.geometry.intersects(bar->geometry);
      })) << "no usage guide";
    }
    expectPlacedApart("after the selection", isToolbar);
    expectColourHudPlacedApart(selection, isToolbar);
    // A tool chosen: the guide shows its rows, still clear of the toolbar.
    const QPoint centre = toolbarButtonCentre(*bar, "arrow");
    screen().movePointer(centre.x() - 3, centre.y());
    screen().click(centre);
    // The arrow's palette opens beside the toolbar; it is a control too.
    const auto isPalette = [&](const MappedWindow& w) { return w.geometry.size() == QSize(228, 92) * look.scale; };
    ASSERT_TRUE(waitForResidentWindow(isPalette, 15000)) << "the arrow was not taken";
    expectPlacedApart("a tool chosen", [&](const MappedWindow& w) { return isToolbar(w) || isPalette(w); }, "arrow");
    // Esc leaves the tool, the next one the capture.
    ASSERT_NO_FATAL_FAILURE(leaveCapture(2));
  }
}

TEST_P(CaptureWindowPlacement, TheGifPanelStandsClearOfTheGuide) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  const QSize size = screenRect().size();
  // Low in the middle: the panel under the selection lands where the guide
  // stands by default.
  const QRect selection(size.width() * 3 / 10, size.height() / 2, size.width() / 4, size.height() / 4);
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    screen().movePointer(selection.x(), selection.y());
    // Super+Alt+G: a GIF recording; its panel is the one way to start it.
    ASSERT_TRUE(tapHotKey('g', {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));
    ASSERT_NO_FATAL_FAILURE(learnGuideSize());
    drag(selection);
    const QSize designed = QSize(212, 44) * look.scale;
    const std::optional<MappedWindow> panel =
        waitForResidentWindow([&](const MappedWindow& w) { return isCapturePanel(w.geometry.size(), designed); });
    ASSERT_TRUE(panel) << "no capture panel (" << look.language << ", scale " << look.scale << ")";
    expectPlacedApart("the GIF panel up", [&](const MappedWindow& w) { return w.id == panel->id; });
    ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
  }
}

TEST_P(CaptureWindowPlacement, TheGuideKeepsClearOfTheWhiteboardToolbarBeforeAndAfterAToolIsChosen) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  // A window to turn into the whiteboard, started once the window manager
  // (if any) takes windows on; window recognition takes it once it names its process.
  ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
  QProcess source;
  source.setProcessEnvironment(environment());
  const QRect where(300, 250, 240, 160);
  source.start(QStringLiteral("xmessage"),
               {QStringLiteral("-geometry"),
                QStringLiteral("%1x%2+%3+%4").arg(where.width()).arg(where.height()).arg(where.x()).arg(where.y()),
                QStringLiteral("-bg"), QStringLiteral("#3366aa"), QStringLiteral("whiteboard source")});
  ASSERT_TRUE(source.waitForStarted(5000));
  const QPoint inSource = where.center();
  ASSERT_TRUE(waitFor([&] { return screen().pixelAt(inSource) == 0xFF3366AA; }, 15000)) << "xmessage did not show";
  ASSERT_TRUE(nameWindowsProcess(QStringLiteral("Xmessage"), source.processId()));
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    screen().movePointer(inSource.x(), inSource.y());
    // Super+Alt+W: the whiteboard. A click on the hovered window makes it the
    // board, and the board's toolbar shows centred at the bottom.
    ASSERT_TRUE(tapHotKey('w', {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));
    screen().movePointer(inSource.x() + 3, inSource.y());
    screen().movePointer(inSource.x(), inSource.y());
    screen().click(inSource);
    const QSize barSize = toolbarSize(true);
    const std::optional<MappedWindow> bar =
        waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == barSize; }, 15000);
    ASSERT_TRUE(bar) << "no whiteboard toolbar (" << look.language << ", scale " << look.scale << ")";
    const auto isToolbar = [&](const MappedWindow& w) { return w.id == bar->id; };
    if (look.scale == 1) {
      // The shortcut guide of a board without a tool shows, clear of the toolbar.
      EXPECT_TRUE(waitForResidentWindow([&](const MappedWindow& w) {
        return w.geometry.width() == 360 && !w.geometry.intersects(bar->geometry);
      })) << "no usage guide on the whiteboard";
    }
    expectPlacedApart("the whiteboard opened", isToolbar, "whiteboard");
    // The brush: its guide rows replace the shortcuts, still clear of the toolbar.
    const QPoint centre = toolbarButtonCentre(*bar, "brush", true);
    screen().movePointer(centre.x() - 3, centre.y());
    screen().click(centre);
    // Taken once the colour palette opens beside the toolbar.
    const QSize paletteSize = QSize(228, 34) * look.scale;
    const auto isPalette = [&](const MappedWindow& w) { return w.geometry.size() == paletteSize; };
    ASSERT_TRUE(waitForResidentWindow(isPalette, 15000)) << "the brush was not taken";
    // The palette is a control too.
    expectPlacedApart("the brush chosen", [&](const MappedWindow& w) { return isToolbar(w) || isPalette(w); },
                      "brush");
    // Esc leaves the brush (its palette goes), awaited before the next one leaves the board.
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor(
        [&] {
          const std::vector<MappedWindow> shown = residentWindows();
          return std::none_of(shown.begin(), shown.end(), isPalette);
        },
        15000))
        << "the brush stays after Esc";
    ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
  }
  source.kill();
  source.waitForFinished(2000);
}

TEST_P(CaptureWindowPlacement, AfterAGifRecordingNothingOfOursCoversTheToolbar) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  const QSize size = screenRect().size();
  const struct {
    const char* name;
    QRect selection;
  } cases[] = {
      // Low in the middle: the panel, then the toolbar, lands where the guide stands by default.
      {"low in the middle", QRect(size.width() * 3 / 10, size.height() / 2, size.width() / 4, size.height() / 4)},
      // Low at the left edge: the toolbar is pushed into the screen's bottom-left corner.
      {"low at the left edge", QRect(8, size.height() / 2, size.width() / 8, size.height() / 3)},
  };
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    const int s = look.scale;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      screen().movePointer(c.selection.x(), c.selection.y());
      // Super+Alt+G: a GIF recording of the selection, started on its panel.
      ASSERT_TRUE(tapHotKey('g', {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));
      ASSERT_NO_FATAL_FAILURE(learnGuideSize());
      drag(c.selection);
      const std::optional<MappedWindow> panel = waitForResidentWindow(
          [&](const MappedWindow& w) { return isCapturePanel(w.geometry.size(), QSize(212, 44) * s); }, 15000);
      ASSERT_TRUE(panel) << "no capture panel (" << look.language << ", scale " << s << ")";
      const QPoint start(panel->geometry.right() - 22 * s, panel->geometry.center().y());
      screen().movePointer(start.x() - 2, start.y());
      screen().click(start);
      // 3 s at 10 fps, then the toolbar offers the recording.
      const std::optional<MappedWindow> bar = waitForResidentWindow(
          [&](const MappedWindow& w) { return w.geometry.size() == toolbarSize(); }, 30000);
      ASSERT_TRUE(bar) << "the recording did not end (" << look.language << ", scale " << s << ")";
      if (s == 1) {
        // The shortcut guide of the recording's editor shows, clear of the toolbar.
        EXPECT_TRUE(waitForResidentWindow([&](const MappedWindow& w) {
          return w.geometry.width() == 360 && !w.geometry.intersects(bar->geometry);
        })) << "no usage guide after the recording";
      }
      // At scale 2 too, wherever the guide has room beside the toolbar.
      expectPlacedApart("the recording stopped", [&](const MappedWindow& w) { return w.id == bar->id; });
      ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
    }
  }
}

// A desk of a 1920x1080 monitor with a 3840x2160 one at its right (a screen
// of its own, 5760x2160), selections by the border between the two and low on
// each (30 px above the monitor's bottom edge).
class CaptureWindowPlacementOnADesk : public CapturePlacementTest {
 protected:
  static constexpr QRect kSmall{0, 0, 1920, 1080}, kLarge{1920, 0, 3840, 2160};
  struct Place {
    const char* name;
    QRect monitor;
    QRect selection;
  };
  static constexpr Place kPlaces[] = {
      // Right-aligned with the selection, the toolbar ends by the border.
      {"by the border on the small monitor", kSmall, QRect(1920 - 20 - 480, 420, 480, 300)},
      // No room under the selection for the toolbar or the panel.
      {"low on the small monitor", kSmall, QRect(720, 1080 - 30 - 300, 480, 300)},
      // Right-aligned with the selection, the toolbar would reach over the border.
      {"by the border on the large monitor", kLarge, QRect(1920 + 20, 1200, 480, 600)},
      {"low by the border on the large monitor", kLarge, QRect(1920 + 20, 2160 - 30 - 400, 480, 400)},
  };

  void SetUp() override {
    CapturePlacementTest::SetUp();
    setDesk({kSmall, kLarge});
  }

  // The capture of Super+`modifier`+`key` opened with the pointer at the
  // selection's corner, the selection dragged out.
  void selectAt(const Place& place, uint32_t key, uint32_t modifier) {
    selectOn(place.monitor);
    screen().movePointer(place.selection.x(), place.selection.y());
    ASSERT_TRUE(openCaptureWith(key, modifier)) << "no capture under the pointer";
    ASSERT_NO_FATAL_FAILURE(learnGuideSize());
    drag(place.selection);
  }
};

TEST_P(CaptureWindowPlacementOnADesk, TheToolbarTheColourHudAndTheGuideStayWholeOnTheSelectionsMonitor) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    for (const Place& place : kPlaces) {
      SCOPED_TRACE(std::string(place.name) + ", " + look.language + " scale " + std::to_string(look.scale));
      ASSERT_NO_FATAL_FAILURE(selectAt(place, 'a', 0xffe1));  // Super+Shift+A
      const std::optional<MappedWindow> bar =
          waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == toolbarSize(); });
      ASSERT_TRUE(bar) << "no toolbar";
      const auto isToolbar = [&](const MappedWindow& w) { return w.id == bar->id; };
      expectPlacedApart("after the selection", isToolbar);
      expectColourHudPlacedApart(place.selection, isToolbar);
      // The arrow's palette opens beside the toolbar, on the same monitor.
      const QPoint centre = toolbarButtonCentre(*bar, "arrow");
      screen().movePointer(centre.x() - 3, centre.y());
      screen().click(centre);
      const auto isPalette = [&](const MappedWindow& w) { return w.geometry.size() == QSize(228, 92) * look.scale; };
      ASSERT_TRUE(waitForResidentWindow(isPalette, 15000)) << "the arrow was not taken";
      expectPlacedApart("a tool chosen", [&](const MappedWindow& w) { return isToolbar(w) || isPalette(w); },
                        "arrow");
      ASSERT_NO_FATAL_FAILURE(leaveCapture(2));
    }
  }
}

TEST_P(CaptureWindowPlacementOnADesk, TheGifPanelStaysWholeOnTheSelectionsMonitorClearOfTheGuide) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    for (const Place& place : kPlaces) {
      SCOPED_TRACE(std::string(place.name) + ", " + look.language + " scale " + std::to_string(look.scale));
      ASSERT_NO_FATAL_FAILURE(selectAt(place, 'g', 0xffe9));  // Super+Alt+G
      const std::optional<MappedWindow> panel = waitForResidentWindow(
          [&](const MappedWindow& w) { return isCapturePanel(w.geometry.size(), QSize(212, 44) * look.scale); });
      ASSERT_TRUE(panel) << "no capture panel";
      expectPlacedApart("the GIF panel up", [&](const MappedWindow& w) { return w.id == panel->id; });
      ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureWindowPlacement, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureWindowPlacementOnADesk, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_window_placement_test
