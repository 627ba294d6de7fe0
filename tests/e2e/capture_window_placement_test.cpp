// The windows of a capture as a person meets them, read from the X server:
// with the usage guide on, the toolbar under a selection in the middle of the
// screen, the colour HUD beside the pointer, the GIF capture panel under a
// selection low in the middle, the scrolling capture's panel beside a
// selection with no room under it, the whiteboard's toolbar and the toolbar
// after a GIF recording. No two of our windows cover each other, each lies
// inside the monitor of the selection, the controls (toolbar, capture panel)
// stand in front of every other window of ours, a capture panel goes under
// the selection where the monitor has room and above or inside it where not,
// and the guide and the colour HUD show wherever they have room. In both UI
// languages, at scale 1 and 2, on one monitor and on a desk of two monitors
// of different sizes.

#include "e2e/capture_placement_fixture.h"
#include "support/slowness.h"

#include <QProcess>

#include <algorithm>
#include <memory>
#include <string>

namespace capture_window_placement_test {

namespace {

using namespace vex::test;

// The panel that starts a live capture, its one way to start: a GIF
// recording's (Super+Alt+G) and a scrolling capture's (Super+Alt+L).
struct PanelKind {
  const char* name;
  uint32_t key;
  QSize size;  // points
};
const PanelKind kGifPanel{"the GIF panel", 'g', {212, 44}}, kScrollingPanel{"the scrolling panel", 'l', {132, 44}};

// What the one-monitor and the desk cases share.
class CapturePlacementCases : public CapturePlacementTest {
 protected:
  // Whether the monitor has room for a panel of `height` 10 points under the selection.
  bool roomBelow(const QRect& selection, int height) {
    return selection.bottom() + 1 + 10 * look_.scale + height <= monitor().bottom() + 1;
  }

  // The panel of `kind` that opened for the selection: placed apart from our
  // other windows, whole on the selection's monitor, and under the selection
  // where the monitor has room, else above or inside it (two pixels spared
  // for a drag that ends short).
  std::optional<MappedWindow> expectPanelBySelection(const PanelKind& kind, const QRect& selection) {
    const std::optional<MappedWindow> panel = waitForResidentWindow(
        [&](const MappedWindow& w) { return isCapturePanel(w.geometry.size(), kind.size * look_.scale); }, 15000);
    EXPECT_TRUE(panel) << "no capture panel";
    if (!panel) return panel;
    expectPlacedApart("the capture panel up", [&](const MappedWindow& w) { return w.id == panel->id; });
    const QRect& p = panel->geometry;
    if (roomBelow(selection, p.height())) {
      EXPECT_GT(p.top(), selection.bottom() - 2) << "the panel at " << p.x() << "," << p.y()
                                                 << " is not under the selection, though it has room there";
    } else {
      EXPECT_LE(p.bottom(), selection.bottom() + 2) << "the panel at " << p.x() << "," << p.y()
                                                    << " lies below the selection with no room there";
    }
    return panel;
  }

  // A window of another program to turn into the whiteboard, `colour` at
  // `where`, started once the window manager (if any) takes windows on:
  // window recognition takes it once it names its process.
  void showBoardSource(const QRect& where, const char* colour, std::unique_ptr<QProcess>& source) {
    source = std::make_unique<QProcess>();
    source->setProcessEnvironment(environment());
    source->start(QStringLiteral("xmessage"),
                  {QStringLiteral("-geometry"),
                   QStringLiteral("%1x%2+%3+%4").arg(where.width()).arg(where.height()).arg(where.x()).arg(where.y()),
                   QStringLiteral("-bg"), QString::fromLatin1(colour), QStringLiteral("whiteboard source")});
    ASSERT_TRUE(source->waitForStarted(vex::test::scaledDeadline(5000)));
    const QRgb shown = QColor(QString::fromLatin1(colour)).rgb();
    ASSERT_TRUE(waitFor([&] { return screen().pixelAt(where.center()) == shown; }, 15000)) << "xmessage did not show";
    ASSERT_TRUE(nameWindowsProcess(QStringLiteral("Xmessage"), source->processId()));
  }
  static void closeBoardSource(QProcess& source) {
    source.kill();
    source.waitForFinished(2000);
  }

  // Super+Alt+W: the whiteboard. A click on the window at `inSource` makes it
  // the board, and the board's toolbar shows centred at the bottom of its
  // monitor; the guide keeps clear of it before and after a tool is chosen.
  void expectGuideClearOfTheWhiteboardToolbar(QPoint inSource) {
    screen().movePointer(inSource.x(), inSource.y());
    ASSERT_TRUE(openCaptureWith('w', 0xffe9)) << "no whiteboard capture under the pointer";
    screen().movePointer(inSource.x() + 3, inSource.y());
    screen().movePointer(inSource.x(), inSource.y());
    screen().click(inSource);
    const QSize barSize = toolbarSize(true);
    const std::optional<MappedWindow> bar =
        waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == barSize; }, 15000);
    ASSERT_TRUE(bar) << "no whiteboard toolbar (" << look_.language << ", scale " << look_.scale << ")";
    const auto isToolbar = [&](const MappedWindow& w) { return w.id == bar->id; };
    if (look_.scale == 1) {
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
    const QSize paletteSize = QSize(228, 34) * look_.scale;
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

  // Records the selection from the GIF panel shown as `panel`: 3 s at 10 fps,
  // then the toolbar offers the recording, and nothing of ours covers it.
  void expectToolbarClearAfterRecording(const MappedWindow& panel) {
    const int s = look_.scale;
    const QPoint start(panel.geometry.right() - 22 * s, panel.geometry.center().y());
    screen().movePointer(start.x() - 2, start.y());
    screen().click(start);
    const std::optional<MappedWindow> bar =
        waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == toolbarSize(); }, 30000);
    ASSERT_TRUE(bar) << "the recording did not end (" << look_.language << ", scale " << s << ")";
    if (s == 1) {
      // The shortcut guide of the recording's editor shows, clear of the toolbar.
      EXPECT_TRUE(waitForResidentWindow([&](const MappedWindow& w) {
        return w.geometry.width() == 360 && !w.geometry.intersects(bar->geometry);
      })) << "no usage guide after the recording";
    }
    // At scale 2 too, wherever the guide has room beside the toolbar.
    expectPlacedApart("the recording stopped", [&](const MappedWindow& w) { return w.id == bar->id; });
  }
};

class CaptureWindowPlacement : public CapturePlacementCases {};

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

TEST_P(CaptureWindowPlacement, TheCapturePanelsStandClearOfTheGuideWholeOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  const QSize size = screenRect().size();
  const struct {
    const PanelKind& panel;
    QRect selection;
  } cases[] = {
      // Low in the middle: the panel under the selection lands where the
      // guide stands by default.
      {kGifPanel, QRect(size.width() * 3 / 10, size.height() / 2, size.width() / 4, size.height() / 4)},
      // Its bottom 30 px above the screen's: no room under it for the panel.
      {kScrollingPanel,
       QRect(size.width() * 3 / 10, size.height() * 3 / 4 - 30, size.width() / 4, size.height() / 4)},
  };
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.panel.name) + ", " + look.language + " scale " + std::to_string(look.scale));
      screen().movePointer(c.selection.x(), c.selection.y());
      ASSERT_TRUE(tapHotKey(c.panel.key, {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));
      ASSERT_NO_FATAL_FAILURE(learnGuideSize());
      drag(c.selection);
      ASSERT_TRUE(expectPanelBySelection(c.panel, c.selection));
      ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
    }
  }
}

TEST_P(CaptureWindowPlacement, TheGuideKeepsClearOfTheWhiteboardToolbarBeforeAndAfterAToolIsChosen) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
  const QRect where(300, 250, 240, 160);
  std::unique_ptr<QProcess> source;
  ASSERT_NO_FATAL_FAILURE(showBoardSource(where, "#3366aa", source));
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    ASSERT_NO_FATAL_FAILURE(expectGuideClearOfTheWhiteboardToolbar(where.center()));
  }
  closeBoardSource(*source);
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
      ASSERT_NO_FATAL_FAILURE(expectToolbarClearAfterRecording(*panel));
      ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
    }
  }
}

// A desk of a 1920x1080 monitor with a 3840x2160 one at its right (a screen
// of its own, 5760x2160), selections by the border between the two and low on
// each (30 px above the monitor's bottom edge).
class CaptureWindowPlacementOnADesk : public CapturePlacementCases {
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

// The GIF panel at every place, the scrolling panel where it has no room
// under the selection; where the GIF panel has none, a recording too, and the
// toolbar it leaves (at the large monitor's left edge there) stands clear of
// the guide.
TEST_P(CaptureWindowPlacementOnADesk, TheCapturePanelsStayWholeOnTheSelectionsMonitorClearOfTheGuide) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    for (const Place& place : kPlaces) {
      for (const PanelKind* kind : {&kGifPanel, &kScrollingPanel}) {
        selectOn(place.monitor);
        const bool room = roomBelow(place.selection, kind->size.height() * look.scale);
        if (kind == &kScrollingPanel && room) continue;
        SCOPED_TRACE(std::string(kind->name) + " " + place.name + ", " + look.language + " scale " +
                     std::to_string(look.scale));
        ASSERT_NO_FATAL_FAILURE(selectAt(place, kind->key, 0xffe9));  // Super+Alt+G or L
        const std::optional<MappedWindow> panel = expectPanelBySelection(*kind, place.selection);
        ASSERT_TRUE(panel);
        if (kind == &kGifPanel && !room) {
          ASSERT_NO_FATAL_FAILURE(expectToolbarClearAfterRecording(*panel));
        }
        ASSERT_NO_FATAL_FAILURE(leaveCapture(1));
      }
    }
  }
}

// A window to turn into the whiteboard on either monitor: the guide keeps
// clear of the board's toolbar at the bottom of that monitor.
TEST_P(CaptureWindowPlacementOnADesk, TheGuideKeepsClearOfTheWhiteboardToolbarOnEitherMonitor) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
  const struct {
    QRect monitor;
    QRect source;
    const char* colour;
  } boards[] = {{kSmall, QRect(300, 250, 240, 160), "#3366aa"},
                {kLarge, QRect(1920 + 600, 900, 240, 160), "#aa6633"}};
  for (const Look& look : {Look{"zh_CN", 1}, Look{"en_US", 2}}) {
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    for (const auto& board : boards) {
      SCOPED_TRACE(std::string(board.monitor == kSmall ? "on the small monitor, " : "on the large monitor, ") +
                   look.language + " scale " + std::to_string(look.scale));
      selectOn(board.monitor);
      std::unique_ptr<QProcess> source;
      ASSERT_NO_FATAL_FAILURE(showBoardSource(board.source, board.colour, source));
      ASSERT_NO_FATAL_FAILURE(expectGuideClearOfTheWhiteboardToolbar(board.source.center()));
      closeBoardSource(*source);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureWindowPlacement, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureWindowPlacementOnADesk, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_window_placement_test
