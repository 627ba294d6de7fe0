// A window of another application picked by its highlight during a capture,
// end to end on the real vexmora binary (without a window manager and under
// openbox): the pointer rests on a test client's window until the capture
// shows it undimmed, a click takes it as the selection, and a brush stroke is
// drawn in it. A click outside the selection with the brush still in hand
// changes nothing: the stroke and the selection stay. With the brush put
// away (right button), a click outside starts a new, empty selection: the old
// window is not picked again, and the next right click ends the capture.

#include "e2e/vexmora_e2e.h"

#include <QProcess>

namespace vex::test {
namespace window_pick_test {
namespace {

constexpr QRgb kClientBlue = 0xFF3366AA;

// The default colour of new annotations.
bool reddish(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110; }

class WindowPick : public VexmoraE2eTest {
 protected:
  void TearDown() override {
    if (client_.state() != QProcess::NotRunning) {
      client_.kill();
      client_.waitForFinished(3000);
    }
    VexmoraE2eTest::TearDown();
  }

  // A plain blue window of a test client, named with its process (window
  // recognition only takes windows that say whose they are). `inside_` are
  // points of the screen that show its background.
  void showClientWindow() {
    const QRect expected(440, 260, 360, 240);
    ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
    client_.setProcessEnvironment(environment());
    client_.start(QStringLiteral("xmessage"),
                  {QStringLiteral("-geometry"), QStringLiteral("360x240+440+260"), QStringLiteral("-bg"),
                   QStringLiteral("#3366aa"), QStringLiteral("window to pick")});
    ASSERT_TRUE(client_.waitForStarted(vex::test::scaledDeadline(5000)));
    const bool shown = waitFor(
        [&] {
          inside_.clear();
          const QImage grab = screen().grabScreen(screenRect());
          if (grab.isNull()) return false;
          for (int y = expected.top() - 40; y <= expected.bottom() + 40; y += 16)
            for (int x = expected.left() - 40; x <= expected.right() + 40; x += 16)
              if (screenRect().contains(QPoint(x, y)) && grab.pixel(x, y) == kClientBlue) inside_.push_back({x, y});
          return inside_.size() >= 150;
        },
        15000);
    ASSERT_TRUE(shown) << "the test client's window does not show (" << inside_.size() << " blue points)";
    for (const QPoint& p : inside_) blueArea_ = blueArea_.united(QRect(p, QSize(1, 1)));
    ASSERT_TRUE(nameWindowsProcess(QStringLiteral("Xmessage"), client_.processId()));
  }

  // Share of the window's points that pass the test; the toolbar, the
  // palette and the colour HUD may cover a few of them.
  double insideShare(const std::function<bool(QRgb)>& test) {
    const QImage grab = screen().grabScreen(screenRect());
    if (grab.isNull() || inside_.empty()) return 0;
    int passing = 0;
    for (const QPoint& p : inside_) passing += test(grab.pixel(p)) ? 1 : 0;
    return double(passing) / double(inside_.size());
  }
  bool windowShownUndimmed() { return insideShare([](QRgb c) { return c == kClientBlue; }) > 0.8; }
  bool windowShownDimmed() { return insideShare([](QRgb c) { return shownDimmed(c, kClientBlue); }) > 0.8; }

  // Reddish pixels along a row of the window.
  int strokePixels(int y) {
    const QImage row = screen().grabScreen(QRect(QPoint(blueArea_.left() + 30, y - 4), QSize(blueArea_.width() - 60, 9)));
    if (row.isNull()) return 0;
    int count = 0;
    for (int x = 0; x < row.width(); ++x) {
      bool any = false;
      for (int dy = 0; dy < row.height() && !any; ++dy) any = reddish(row.pixel(x, dy));
      count += any ? 1 : 0;
    }
    return count;
  }
  bool strokeShown(int y) { return strokePixels(y) > (blueArea_.width() - 60) * 3 / 4; }
  void stroke(int y) { drag(QRect(QPoint(blueArea_.left() + 30, y), QPoint(blueArea_.right() - 30, y))); }

  // Where a click misses the selection, the toolbar and its palette.
  QPoint outside() const { return blueArea_.topLeft() - QPoint(160, 120); }

  QProcess client_;
  std::vector<QPoint> inside_;
  QRect blueArea_;
};

TEST_P(WindowPick, AWindowPickedByItsHighlightIsNotPickedAgainByALaterClickOutsideIt) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(showClientWindow());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QPoint onWindow = blueArea_.topLeft() + QPoint(24, 24);
  screen().movePointer(onWindow.x(), onWindow.y());
  ASSERT_TRUE(openCapture());
  const QPoint far(screenRect().width() - 40, screenRect().height() - 40);
  ASSERT_TRUE(waitFor([&] { return shownDimmed(screen().pixelAt(far), patternColor(far.x(), far.y())); }, 15000));

  // The pointer moving on the window, as a hand moves it, and coming to rest:
  // the capture highlights the window, undimmed while the rest stays dimmed.
  for (int step = 0; step < 4; ++step) screen().movePointer(onWindow.x() + 4 - 2 * (step % 2), onWindow.y() + step);
  ASSERT_TRUE(waitFor([&] { return windowShownUndimmed(); }, 15000)) << "the window under the pointer is not highlighted";
  EXPECT_TRUE(shownDimmed(screen().pixelAt(outside()), patternColor(outside().x(), outside().y())));

  // A click takes the highlighted window as the selection: the toolbar comes.
  screen().click(onWindow);
  ASSERT_TRUE(toolbarWindow().has_value()) << "the click took no selection";
  // The toolbar may map before the selection is painted.
  ASSERT_TRUE(waitFor([&] { return windowShownUndimmed(); }, 15000)) << "the picked window is not shown undimmed";
  const QRect bar = toolbarWindow()->geometry;
  EXPECT_GE(bar.top(), blueArea_.bottom()) << "the toolbar is not under the picked window";

  // A stroke in the window.
  ASSERT_TRUE(clickToolbarAction("brush"));
  // Toolbar clicks are taken on a later turn of the loop: a drag before the brush
  // is taken would move the selection. It is taken once its colour palette shows.
  ASSERT_TRUE(waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); }, 15000))
      << "the brush button was not taken";
  const int firstY = blueArea_.top() + 40;
  stroke(firstY);
  ASSERT_TRUE(waitFor([&] { return strokeShown(firstY); }, 15000)) << "the stroke does not show " << blueArea_.x() << "," << blueArea_.y() << " " << blueArea_.width() << "x" << blueArea_.height();

  // A click outside with the brush in hand, then a second stroke: once the
  // second stroke shows, the click has been handled. Nothing else changed.
  screen().click(outside());
  const int secondY = blueArea_.top() + 80;
  stroke(secondY);
  ASSERT_TRUE(waitFor([&] { return strokeShown(secondY); }, 15000)) << "the second stroke does not show";
  EXPECT_TRUE(strokeShown(firstY)) << "the click outside wiped the first stroke";
  EXPECT_TRUE(windowShownUndimmed()) << "the selection changed";
  EXPECT_TRUE(shownDimmed(screen().pixelAt(outside()), patternColor(outside().x(), outside().y())));
  EXPECT_TRUE(toolbarWindow().has_value());

  // The right button puts the brush away (its colour palette leaves) and
  // keeps the strokes; a click outside then starts a new selection that is
  // empty: the old window is not taken again (it shows dimmed like the rest,
  // and no toolbar comes back).
  const auto palette = waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(228, 34); });
  ASSERT_TRUE(palette.has_value()) << "no colour palette beside the brush";
  screen().click(blueArea_.center(), 3);
  ASSERT_TRUE(waitFor([&] { return !screen().isViewable(palette->id); }, 15000)) << "the brush was not put away";
  EXPECT_TRUE(strokeShown(firstY) && strokeShown(secondY));
  EXPECT_TRUE(windowShownUndimmed());
  screen().click(outside());
  ASSERT_TRUE(waitFor([&] { return windowShownDimmed(); }, 15000)) << "the old window was picked again";
  for (const MappedWindow& w : residentWindows()) EXPECT_NE(w.geometry, bar) << "the toolbar came back";
  // Nothing is selected now: the right button ends the capture (with a
  // selection it would only go back to the highlight).
  screen().click(outside(), 3);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000)) << "the capture kept a selection";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowPick, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace window_pick_test
}  // namespace vex::test
