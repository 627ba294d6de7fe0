// The first-launch settings window on a monitor too small for it (a
// netbook's 1024x600, a 1280x720 monitor at scale 2), in both UI languages,
// without a window manager and under openbox: the window and its title bar
// whole on the monitor, the General page's last control (the
// clipboard-history switch) brought into view by the mouse wheel and
// switched by a click; and on a monitor narrower than the window would be
// (English at scale 2 on 1280x720), every tab and sub-tab reached by a click
// where it shows, its page whole at its right edge from top to end.

#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace settings_small_screen_test {

namespace {

using namespace vex::test;

// Settings windows read off the screen as a person sees them. The lines
// that frame tabs and check boxes are a light grey, darker than the fills
// beside them and lighter than text.
bool isFrameLine(QRgb shown) { return qGray(shown) >= 150 && qGray(shown) <= 210; }
// The inside of a check box is white (around its check mark), never the
// window's light grey.
bool isWhite(QRgb shown) { return qGray(shown) >= 250; }

// Runs of frame-line pixels along a line of pixels: [first, last] each.
std::vector<std::pair<int, int>> frameLines(const std::vector<QRgb>& line) {
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < int(line.size());) {
    if (!isFrameLine(line[size_t(i)])) {
      ++i;
      continue;
    }
    int end = i;
    while (end + 1 < int(line.size()) && isFrameLine(line[size_t(end + 1)])) ++end;
    runs.push_back({i, end});
    i = end + 1;
  }
  return runs;
}

std::vector<QRgb> pixelsOf(const QImage& image) {
  std::vector<QRgb> pixels;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y));
  return pixels;
}

// The centres of a row of tabs, from a line of pixels across the row above
// the titles: each tab lies between two of the lines that frame the tabs.
std::vector<int> tabCentres(const std::vector<QRgb>& line, int scale) {
  const std::vector<std::pair<int, int>> lines = frameLines(line);
  std::vector<int> centres;
  // Lines closer than a title could be (a scroll bar's edges and arrow beside
  // the row) frame no tab.
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].first - lines[i - 1].second > 24 * scale)
      centres.push_back((lines[i - 1].second + lines[i].first) / 2);
  return centres;
}

// The tab shown selected: the one drawn clearly lighter than every other.
std::optional<size_t> selectedTab(const std::vector<QRgb>& line, const std::vector<int>& centres) {
  std::optional<size_t> lightest;
  int second = 0;
  for (size_t i = 0; i < centres.size(); ++i) {
    const int grey = qGray(line[size_t(centres[i])]);
    if (!lightest || grey > qGray(line[size_t(centres[*lightest])])) {
      if (lightest) second = std::max(second, qGray(line[size_t(centres[*lightest])]));
      lightest = i;
    } else {
      second = std::max(second, grey);
    }
  }
  if (lightest && qGray(line[size_t(centres[*lightest])]) >= second + 8) return lightest;
  return std::nullopt;
}

class SettingsOnASmallScreen : public VexmoraE2eTest {
 protected:
  struct Desk {
    const char* language;
    int scale;
    QRect monitor;
  };

  // A first launch on the desk; the window once it is whole on the monitor
  // with its frame (its title bar above it under a window manager).
  std::optional<QRect> launchOn(const Desk& desk) {
    if (residentRunning()) stopResident();
    if (HasFatalFailure() || !setX11Monitors({desk.monitor})) return std::nullopt;
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(desk.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(desk.scale));
    forgetFirstLaunch();
    startResident();
    if (HasFatalFailure()) return std::nullopt;
    std::optional<QRect> window, frame;
    const bool whole = waitFor(
        [&] {
          window = settingsWindow();
          const std::optional<MappedWindow> shown = settingsWindowShown();
          frame = shown ? screen().frameGeometry(shown->id) : std::nullopt;
          return window && frame && desk.monitor.contains(*frame) && frame->contains(*window);
        },
        10000);
    if (!window || !frame) {
      ADD_FAILURE() << "no settings window";
      return std::nullopt;
    }
    EXPECT_TRUE(whole) << "the frame " << frame->width() << "x" << frame->height() << "+" << frame->x() << "+"
                       << frame->y() << " is not whole on the monitor";
    if (underWindowManager()) {
      EXPECT_GT(window->y(), frame->y()) << "no title bar above the window";
    }
    return window;
  }

  // One line of pixels across a row of tabs whose top is `rowTop` points
  // below the window's, above the titles.
  std::vector<QRgb> tabRowLine(const QRect& window, int scale, int rowTop) {
    return pixelsOf(screen().grabScreen(QRect(window.left(), window.top() + (rowTop + 7) * scale, window.width(), 1)));
  }

  // Clicks the tab where it shows and waits until it shows selected. A tab
  // that already shows selected is not clicked: nothing would show that the
  // click arrived, and under openbox a click is held by the window manager
  // (the pointer frozen until it passes the click on) for as long as it
  // takes on a busy machine; the X server then delivered only one of the
  // wheel notches sent meanwhile.
  bool selectTab(const QRect& window, int scale, int rowTop, size_t index, size_t count) {
    std::vector<int> centres;
    if (!waitFor([&] { return (centres = tabCentres(tabRowLine(window, scale, rowTop), scale)).size() == count; }, 10000)) {
      ADD_FAILURE() << "a row of " << centres.size() << " tabs where " << count << " belong";
      return false;
    }
    if (selectedTab(tabRowLine(window, scale, rowTop), centres) == index) return true;
    click(window, QPoint(centres[index], (rowTop + 14) * scale));
    return waitFor([&] { return selectedTab(tabRowLine(window, scale, rowTop), centres) == index; }, 10000);
  }

  // The page shown in the window, below its tab rows down to its bottom.
  QImage pageShown(const QRect& window, int scale, int pageTop) {
    return screen().grabScreen(QRect(window.left() + 8 * scale, window.top() + pageTop * scale,
                                     window.width() - 16 * scale, window.height() - (pageTop + 8) * scale));
  }

  // Whether the page's scroll bar shows its thumb (drawn lighter than its
  // groove) against its bottom arrow, or against its top one. The bar lies
  // in the 21 points right of the pages; its arrows are at most 16 high.
  bool thumbAtTheEnd(const QRect& window, int scale, bool bottom) {
    const int x = window.right() + 1 - 8 * scale - 7 * scale;
    const int y = bottom ? window.bottom() - (8 + 22) * scale : window.top() + (36 + 22) * scale;
    return qGray(screen().grabScreen(QRect(x, y, 1, 1)).pixel(0, 0)) >= 0xf0;
  }

  // The mouse wheel over the page's left margin (no control takes it there),
  // turned until the page's scroll bar shows it at its end (or top).
  bool wheelToTheEnd(const QRect& window, int scale, int pageTop, bool down) {
    const QPoint margin = window.topLeft() + QPoint(12, pageTop + 40) * scale;
    screen().movePointer(margin.x(), margin.y());
    for (int notch = 0; notch < 10; ++notch) screen().click(margin, down ? 5 : 4);
    QImage previous;
    return waitFor(
        [&] {
          // The page drawn at the place the bar shows, not on its way there.
          const QImage now = pageShown(window, scale, pageTop);
          const bool settled = thumbAtTheEnd(window, scale, down) && now == previous;
          previous = now;
          return settled;
        },
        10000);
  }

  // The page's right margin, beside its scroll bar (at most 21 points wide),
  // shows nothing but the window's background from `fromY` down: nothing
  // runs into the page's right edge, as a control cut there would.
  bool rightMarginClear(const QRect& window, int scale, int fromY) {
    const int tabViewRight = window.right() + 1 - 8 * scale;
    const QImage strip = screen().grabScreen(QRect(QPoint(tabViewRight - 30 * scale, window.top() + fromY * scale),
                                                   QPoint(tabViewRight - 21 * scale, window.bottom() - 12 * scale)));
    const QRgb background = screen().grabScreen(QRect(window.left() + 2, window.center().y(), 1, 1)).pixel(0, 0);
    if (strip.isNull()) return false;
    for (QRgb shown : pixelsOf(strip))
      if (std::abs(qGray(shown) - qGray(background)) > 6) return false;
    return true;
  }

  // The lowest check box of the page's left column (its box 18 points into
  // the page), as it shows: between two frame lines, white or checked inside.
  std::optional<QPoint> lowestCheckBox(const QRect& window, int scale, int pageTop) {
    const int x = window.left() + (8 + 18 + 7) * scale;
    const QImage column = screen().grabScreen(
        QRect(x, window.top() + pageTop * scale, 1, window.height() - (pageTop + 8) * scale));
    const std::vector<QRgb> line = pixelsOf(column);
    const std::vector<std::pair<int, int>> lines = frameLines(line);
    // The grey edges of a check mark inside a box look like frame lines too:
    // a box's top line pairs with a later line, not only the next one.
    std::optional<QPoint> lowest;
    for (size_t top = 0; top < lines.size(); ++top) {
      for (size_t bottom = top + 1; bottom < lines.size(); ++bottom) {
        const int inside = lines[bottom].first - lines[top].second - 1;
        const auto from = line.begin() + lines[top].second + 1, to = line.begin() + lines[bottom].first;
        if (inside >= 8 * scale && inside <= 16 * scale && std::any_of(from, to, isWhite))
          lowest = QPoint(x, window.top() + pageTop * scale + (lines[top].first + lines[bottom].second) / 2);
      }
    }
    return lowest;
  }
};

TEST_P(SettingsOnASmallScreen, TheWindowOpensWholeAndItsPagesScrollToTheirLastControl) {
  const Desk desks[] = {
      {"zh_CN", 1, QRect(0, 0, 1024, 600)},
      {"en_US", 1, QRect(0, 0, 1024, 600)},
      {"zh_CN", 2, QRect(0, 0, 1280, 720)},
      {"en_US", 2, QRect(0, 0, 1280, 720)},
  };
  for (const Desk& desk : desks) {
    SCOPED_TRACE(std::string(desk.language) + " scale " + std::to_string(desk.scale) + " on " +
                 std::to_string(desk.monitor.width()) + "x" + std::to_string(desk.monitor.height()));
    const std::optional<QRect> window = launchOn(desk);
    ASSERT_TRUE(window);
    // Lower than the General page's 614 points: the page scrolls.
    EXPECT_LT(window->height() / desk.scale, 614);

    // Scrolled to its end, the page's last switch is "记录剪切板": clicked
    // where it shows.
    ASSERT_TRUE(wheelToTheEnd(*window, desk.scale, 36, true)) << "the page did not scroll";
    const std::optional<QPoint> clipboardHistory = lowestCheckBox(*window, desk.scale, 36);
    ASSERT_TRUE(clipboardHistory) << "no check box shows at the page's end";
    const bool before = storedValue(QStringLiteral("ClipboardHistoryEnabled")).toBool();
    screen().click(*clipboardHistory);
    EXPECT_TRUE(waitFor(
        [&] { return storedValue(QStringLiteral("ClipboardHistoryEnabled")).toBool() != before; }, 10000))
        << "the click on the page's last switch did not reach it";
  }
}

// 640 points wide, the monitor holds the Chinese window (500 points) but not
// the English one's row of tab titles (about 700): every tab still shows its
// title and takes a click, and no page is cut at its right edge.
TEST_P(SettingsOnASmallScreen, EveryPageShowsWholeOnAMonitorNarrowerThanTheWindow) {
  for (const char* language : {"en_US", "zh_CN"}) {
    SCOPED_TRACE(language);
    const Desk desk{language, 2, QRect(0, 0, 1280, 720)};
    std::optional<QRect> window = launchOn(desk);
    ASSERT_TRUE(window);
    constexpr size_t kTabs = 6;
    for (size_t tab = 0; tab < kTabs; ++tab) {
      SCOPED_TRACE("tab " + std::to_string(tab));
      ASSERT_TRUE(selectTab(*window, desk.scale, 8, tab, kTabs)) << "the tab did not take the click";
      window = settingsWindow();
      ASSERT_TRUE(window);
      const size_t subTabs = tab == 2 ? 2 : tab == 3 ? 3 : 1;
      const int pageTop = subTabs > 1 ? 64 : 36;
      for (size_t sub = 0; sub < subTabs; ++sub) {
        SCOPED_TRACE("sub-tab " + std::to_string(sub));
        if (subTabs > 1) {
          ASSERT_TRUE(selectTab(*window, desk.scale, 36, sub, subTabs)) << "the sub-tab did not take the click";
        }
        EXPECT_TRUE(waitFor([&] { return rightMarginClear(*window, desk.scale, pageTop + 4); }, 5000))
            << "the page runs into its right edge at its top";
        ASSERT_TRUE(wheelToTheEnd(*window, desk.scale, pageTop, true)) << "the page did not scroll";
        EXPECT_TRUE(rightMarginClear(*window, desk.scale, pageTop + 4)) << "the page runs into its right edge at its end";
        // Back to the top, where the sub-tabs are.
        if (subTabs > 1) {
          ASSERT_TRUE(wheelToTheEnd(*window, desk.scale, pageTop, false)) << "the page did not scroll back";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsOnASmallScreen, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace settings_small_screen_test
