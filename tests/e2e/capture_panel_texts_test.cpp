// The GIF panel's duration title read from the screen, in each UI language:
// stepped to 10 s, it shows whole inside its item. The panel is drawn by hand,
// so the pixels are the proof: white text on the dark strip, clear of the
// panel's left edge and apart from the frame-rate title beside it.

#include <vector>

#include "e2e/live_capture_fixture.h"

namespace capture_panel_texts_test {

namespace {

using namespace vex::test;

const QRect kSelection(QPoint(501, 303), QSize(261, 127));

// Columns of a text item's ink (near-white pixels) across the panel's middle rows.
std::vector<bool> inkColumns(const QImage& panel) {
  std::vector<bool> ink(size_t(panel.width()), false);
  for (int y = panel.height() / 2 - 9; y <= panel.height() / 2 + 9; ++y)
    for (int x = 0; x < panel.width(); ++x) {
      const QRgb p = panel.pixel(x, y);
      if (qRed(p) > 160 && qGreen(p) > 160 && qBlue(p) > 160) ink[size_t(x)] = true;
    }
  return ink;
}

// Runs of ink columns, joined across gaps of up to `gap` columns (the spaces
// inside one title): one run per title.
std::vector<std::pair<int, int>> titles(const std::vector<bool>& ink, int end, int gap) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < end; ++x) {
    if (!ink[size_t(x)]) continue;
    if (!runs.empty() && x - runs.back().second <= gap + 1) runs.back().second = x;
    else runs.push_back({x, x});
  }
  return runs;
}

class CapturePanelTexts : public LiveCaptureE2e {
 protected:
  // The UI language of a first launch comes from the user's language list
  // (LANGUAGE, which leaves the character set of the test's own tools alone).
  void durationShowsWhole(const char* language) {
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
    ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', QSize(212, 44), kSelection));
    // The titles as shown now: the duration and the frame rate, two runs of
    // ink left of the 44 pt start item.
    std::vector<std::pair<int, int>> found;
    const auto twoTitles = [&] {
      const auto shown = panel(QSize(212, 44));
      if (!shown) return false;
      panel_ = shown->geometry;
      const QImage picture = screen().grabScreen(panel_);
      found = titles(inkColumns(picture), picture.width() - 44, 12);
      return found.size() == 2 && found[0].second - found[0].first > 40;
    };
    ASSERT_TRUE(waitFor(twoTitles, 15000)) << found.size() << " titles";
    const int threeSeconds = found[0].second - found[0].first;
    // The item lights up under the pointer once the panel takes input (the
    // start item at the right stays unlit).
    const auto item = [&] { return QPoint(panel_.left() + 30, panel_.center().y()); };
    screen().movePointer(item().x(), item().y());
    ASSERT_TRUE(waitFor(
        [&] {
          const int lit = qRed(screen().pixelAt(panel_.topLeft() + QPoint(12, 8)));
          return lit > qRed(screen().pixelAt(QPoint(panel_.right() - 32, panel_.top() + 8))) + 15;
        },
        15000))
        << "the duration item does not light up under the pointer";
    // 3 s, 5 s, 10 s: two clicks, each awaited until the title is redrawn
    // (the press's blue highlight comes and goes first); the panel keeps its
    // right edge and may widen for the longer title.
    for (int click = 0; click < 2; ++click) {
      const QImage before = screen().grabScreen(panel_);
      screen().click(item());
      ASSERT_TRUE(waitFor(
          [&] {
            const auto shown = panel(QSize(212, 44));
            if (!shown) return false;
            panel_ = shown->geometry;
            const QImage now = screen().grabScreen(panel_);
            const QRgb highlight = now.pixel(12, 8);
            const bool pressed = qBlue(highlight) > qRed(highlight) + 100;
            return now.size() != before.size() || (now != before && !pressed);
          },
          15000))
          << "the duration did not step";
    }
    // "10 s" is one digit wider than "3 s"; both titles whole and apart.
    ASSERT_TRUE(waitFor([&] { return twoTitles() && found[0].second - found[0].first >= threeSeconds + 5; }, 15000))
        << found.size() << " titles apart (one: the duration runs into the frame rate)";
    EXPECT_GE(found[0].first, 4) << "the duration title is cut at the panel's left edge";
    EXPECT_LE(found[1].second, panel_.width() - 44 - 4) << "the frame rate runs into the start item";
  }
};

TEST_P(CapturePanelTexts, DurationTenSecondsShowsWholeInEnglish) { durationShowsWhole("en_US"); }
TEST_P(CapturePanelTexts, DurationTenSecondsShowsWholeInChinese) { durationShowsWhole("zh_CN"); }

INSTANTIATE_TEST_SUITE_P(WindowManagers, CapturePanelTexts, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_panel_texts_test
