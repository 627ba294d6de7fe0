// Our short notices leave nothing behind, on the real vexmora binary on a
// private Xvfb, without a window manager and under openbox, at scale 2
// (QT_SCALE_FACTOR=2): a timed capture copied with Ctrl+C shows "copied" in
// the middle of the screen, the scale ruler opens over it with its hot key
// (Super+Alt+R), takes two points and closes with Esc; once the notice's time
// is over the middle of the screen shows the desktop again, with no window
// of ours left there, and the next copy's notice is drawn whole where it
// belongs.

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/live_capture_fixture.h"

namespace notice_leftovers_test {

namespace {

using namespace vex::test;

constexpr uint32_t kSuper = 0xffeb, kAlt = 0xffe9, kControl = 0xffe3, kEsc = 0xff1b;

class NoticeLeftovers : public LiveCaptureE2e {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LiveCaptureE2e::SetUp());
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  }

  // The middle of the screen, where every short notice of ours is centred:
  // wide and high enough for the widest of them at scale 2.
  QRect noticePlace() {
    const QRect s = screenRect();
    return QRect(s.center() - QPoint(260, 60), QSize(520, 120));
  }

  // Our windows that reach into the notice's place, for a failure.
  std::string oursAtTheNoticesPlace() {
    std::string found;
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.intersects(noticePlace()))
        found += " " + std::to_string(w.geometry.width()) + "x" + std::to_string(w.geometry.height()) + "+" +
                 std::to_string(w.geometry.x()) + "+" + std::to_string(w.geometry.y());
    return found;
  }

  // The place shows the desktop and no window of ours stands there.
  bool noticePlaceClear(std::string* left) {
    *left = oursAtTheNoticesPlace();
    return left->empty() && pictureShownUndimmed(noticePlace());
  }

  // A full-screen window of ours is mapped (the ruler's panel).
  bool fullScreenWindowOfOurs() {
    const std::vector<MappedWindow> shown = residentWindows();
    return std::any_of(shown.begin(), shown.end(),
                       [&](const MappedWindow& w) { return w.geometry.contains(screenRect()); });
  }

  // Clicks a ruler point once the panel shows it changed there.
  void clickRulerPoint(QPoint at) {
    const QImage before = screen().grabScreen(QRect(at - QPoint(3, 3), QSize(7, 7)));
    screen().movePointer(at.x() + 1, at.y());
    screen().movePointer(at.x(), at.y());
    screen().pressButton(1);
    screen().releaseButton(1);
    screen().sync();
    ASSERT_TRUE(waitFor([&] { return screen().grabScreen(QRect(at - QPoint(3, 3), QSize(7, 7))) != before; }, 12000))
        << "no anchor where the ruler was clicked";
  }
};

TEST_P(NoticeLeftovers, TheCopiedNoticeLeavesNothingBehindTheRuler) {
  const QRect selection(QPoint(200, 160), QSize(240, 160));
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('d', QSize(160, 44), selection, true));
  clickStart();
  // The countdown's end freezes the screen and shows the toolbar.
  ASSERT_TRUE(waitFor([&] { return toolbarWindow(0).has_value(); }, 30000)) << "the timed capture never froze";
  tapKey('c', {kControl});
  ASSERT_TRUE(waitFor([&] { return readClipboard(QStringLiteral("image/png")).startsWith("\x89PNG"); }, 20000))
      << "Ctrl+C copied nothing";
  ASSERT_TRUE(waitUntilCaptureEnded());

  // The ruler over the screen while the notice may still show.
  const QSize size = screenRect().size();
  screen().movePointer(size.width() - 200, size.height() - 200);
  ASSERT_TRUE(tapHotKey('r', {kSuper, kAlt}, [&] { return fullScreenWindowOfOurs(); })) << "no ruler";
  ASSERT_NO_FATAL_FAILURE(clickRulerPoint(QPoint(300, 700)));
  ASSERT_NO_FATAL_FAILURE(clickRulerPoint(QPoint(500, 700)));
  tapKey(kEsc);
  ASSERT_TRUE(waitFor([&] { return !fullScreenWindowOfOurs(); }, 15000)) << "the ruler stayed after Esc";

  // The notice lasts 1.5 s: well past that, nothing of ours is left in the middle.
  std::string left;
  EXPECT_TRUE(waitFor([&] { return noticePlaceClear(&left); }, 10000))
      << "left in the middle of the screen:" << (left.empty() ? " the desktop is not shown" : left);

  // The next copy's notice shows whole there: white text on its dark panel.
  screen().movePointer(selection.x(), selection.y());
  ASSERT_TRUE(openCapture()) << "no second capture";
  drag(selection);
  ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar for the second capture";
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  const QRect middle(screenRect().center() - QPoint(200, 40), QSize(400, 80));
  EXPECT_TRUE(waitFor(
      [&] {
        return fractionShown(middle, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.4 &&
               fractionShown(middle, [](QPoint, QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }) >
                   0.005;
      },
      10000))
      << "the next copy's notice is not drawn";
  EXPECT_TRUE(waitFor([&] { return noticePlaceClear(&left); }, 10000))
      << "left after the second notice:" << (left.empty() ? " the desktop is not shown" : left);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, NoticeLeftovers, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace notice_leftovers_test
