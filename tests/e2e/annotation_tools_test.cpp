// Annotation tools end to end: the real vexmora binary on a private Xvfb and
// D-Bus session, without a window manager and under openbox, played through
// XTest as a person would: a selection dragged out, a tool picked on the
// visible toolbar, clicks and typing in the selection, and the result read
// off the screen and off the clipboard (through another X client).

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/vexmora_e2e.h"

namespace vex::test {
namespace annotation_tools_test {
namespace {

// A calm grey picture with a faint ramp: the default red of new annotations
// stands out from every pixel of it.
QRgb backgroundColor(int x, int y) { return qRgb(120 + (x % 7), 124 + (y % 5), 128 + ((x + y) % 3)); }

QImage backgroundImage(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = backgroundColor(x, y);
  }
  return image;
}

// The default annotation colour (0xFF2E1F), antialiased edges included.
bool reddish(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110 && qRed(c) - qGreen(c) > 90; }

// Row ranges (top, bottom inclusive) of an image that hold reddish pixels,
// separated by at least one row without any.
std::vector<std::pair<int, int>> reddishRowBands(const QImage& image) {
  std::vector<std::pair<int, int>> bands;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    bool any = false;
    for (int x = 0; x < argb.width() && !any; ++x) any = reddish(line[x]);
    if (!any) continue;
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.push_back({y, y});
  }
  return bands;
}

class AnnotationTools : public VexmoraE2eTest {
 protected:
  // The picture, the resident at its first launch, the capture hot key and a
  // dragged selection with its toolbar drawn on the screen.
  void openCaptureWithToolbar() {
    ASSERT_TRUE(showPicture(backgroundImage(screenRect().size())));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
    ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar after the selection";
  }

  // The resident started anew as a first launch at the scale (QT_SCALE_FACTOR).
  void startResidentAtScale(int scale) {
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
      forgetFirstLaunch();
    }
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    ASSERT_NO_FATAL_FAILURE(startResident());
  }

  int reddishPixelsAround(QPoint centre, int radius) {
    return reddishPixelsIn(QRect(centre - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1)));
  }

  int reddishPixelsIn(const QRect& area) {
    const QImage shown = screen().grabScreen(area);
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) count += reddish(shown.pixel(x, y));
    return count;
  }

  // The longest vertical run of near-black pixels in any column of the area.
  int longestDarkColumn(const QRect& area) {
    const QImage shown = screen().grabScreen(area);
    int longest = 0;
    for (int x = 0; x < shown.width(); ++x) {
      int run = 0;
      for (int y = 0; y < shown.height(); ++y) {
        const QRgb p = shown.pixel(x, y);
        run = qRed(p) < 70 && qGreen(p) < 70 && qBlue(p) < 70 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    return longest;
  }

  bool captureOpen() { return !captureWindows().empty(); }

  // Chooses a tool on the toolbar and takes the pointer to `next`; the tool
  // is used once its button shows it chosen (its blue highlight), as a
  // person who looks before going on does.
  void chooseTool(std::string_view action, QPoint next) {
    ASSERT_TRUE(clickToolbarAction(action));
    const std::optional<QPoint> button = toolbarActionCentre(action);
    ASSERT_TRUE(button.has_value());
    screen().movePointer(next.x() - 3, next.y());
    ASSERT_TRUE(waitFor([&] { return shownChosen(*button); }, 15000))
        << "the " << action << " button does not show it chosen";
  }

  // Whether the toolbar's button at `button` (its centre) shows its tool
  // chosen: its blue highlight beside the icon, on the button's face (the
  // icon grows with the scale).
  bool shownChosen(QPoint button) {
    const QRgb c = screen().pixelAt(button - QPoint(12 * int(uiScale()), 0));
    return qBlue(c) > 215 && qGreen(c) > 90 && qGreen(c) < 115;
  }

  // Esc leaves the tool chosen (its button lets go of its highlight), the
  // next Esc closes the capture: each key awaited before the next.
  void leaveToolThenCapture(std::string_view action) {
    const std::optional<QPoint> button = toolbarActionCentre(action);
    ASSERT_TRUE(button.has_value());
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return !shownChosen(*button); }, 15000)) << "Esc does not leave the " << action << " tool";
    tapKey(0xff1b);
    ASSERT_TRUE(waitUntilCaptureEnded(20000)) << "the capture stays after Esc";
  }

  const QRect selection_{QPoint(301, 181), QSize(421, 277)};
};

TEST_P(AnnotationTools, TwoLineTextTypedIntoTheEditorIsCopiedWithBothLines) {
  ASSERT_NO_FATAL_FAILURE(openCaptureWithToolbar());
  const QPoint at = selection_.topLeft() + QPoint(60, 90);
  ASSERT_NO_FATAL_FAILURE(chooseTool("text", at));
  screen().click(at);
  // Letters that are also capture keys (X cycles styles, W A S D move the
  // selection, C copies a colour) go into the text.
  typeText("xwasdc");
  tapKey(0xff0d);  // Return: a second line
  typeText("wasd");
  // The text shows on the screen while it is typed, the selection has not moved.
  ASSERT_TRUE(waitFor([&] { return reddishPixelsAround(at + QPoint(30, 20), 40) > 40; }, 20000));
  EXPECT_TRUE(captureOpen());
  // The caret after the red text is black (it blinks: wait for a frame that shows it).
  EXPECT_TRUE(waitFor([&] { return longestDarkColumn(QRect(at + QPoint(-10, -20), QSize(160, 100))) >= 12; }, 20000))
      << "no black caret beside the text";

  ASSERT_TRUE(clickToolbarAction("copy"));
  ASSERT_TRUE(waitFor([&] { return !captureOpen(); }, 20000));
  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG\r\n\x1a\n"); },
                      30000));
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  EXPECT_EQ(copied.size(), selection_.size()) << "the selection did not move or change";
  const auto bands = reddishRowBands(copied);
  ASSERT_EQ(bands.size(), 2u) << "two lines of text";
  // Both lines start where the click was, one below the other.
  EXPECT_GT(bands[0].first, 90 - 40);
  EXPECT_LT(bands[0].second, bands[1].first);
  EXPECT_LT(bands[1].second, 90 + 80);
  EXPECT_TRUE(residentRunning());
}

TEST_P(AnnotationTools, BadgeDeletedWithDeleteComesBackWithUndo) {
  ASSERT_NO_FATAL_FAILURE(openCaptureWithToolbar());
  const QPoint at = selection_.center() + QPoint(40, 20);
  ASSERT_NO_FATAL_FAILURE(chooseTool("badge", at));
  screen().click(at);  // a badge, with its caption open for typing
  const QPoint beside = at + QPoint(-8, 0);  // on the filled circle, off the numeral
  ASSERT_TRUE(waitFor([&] { return reddishPixelsAround(beside, 2) >= 20; }, 20000));
  // The badge itself: picked. The capture takes the click before the key
  // that follows it.
  screen().click(at);
  tapKey(0xffff);  // Delete
  ASSERT_TRUE(waitFor([&] { return reddishPixelsAround(beside, 2) == 0; }, 20000)) << "the badge is gone";
  tapKey('z', {0xffe3});  // Ctrl+Z
  EXPECT_TRUE(waitFor([&] { return reddishPixelsAround(beside, 2) >= 20; }, 20000)) << "undo brings it back";
  EXPECT_TRUE(captureOpen());
}

// A frame drawn in the selection, the frame tool put down again, and the
// selection dragged elsewhere by a point inside it: the frame goes along on
// the screen and sits where it was drawn in the copied picture.
TEST_P(AnnotationTools, AFrameGoesWithTheSelectionWhenTheSelectionIsDragged) {
  ASSERT_NO_FATAL_FAILURE(openCaptureWithToolbar());
  const QRect frame(selection_.topLeft() + QPoint(60, 60), QSize(100, 70));
  // Points on the frame's edges, away from its rounded corners.
  const auto edges = [](const QRect& r) {
    return std::vector<QPoint>{QPoint(r.center().x(), r.top()), QPoint(r.center().x(), r.top() + r.height()),
                               QPoint(r.left(), r.center().y()), QPoint(r.left() + r.width(), r.center().y())};
  };
  const auto marked = [&](QPoint p) { return reddishPixelsAround(p, 3) >= 6; };
  ASSERT_NO_FATAL_FAILURE(chooseTool("frame", frame.topLeft()));
  drag(frame);
  const std::vector<QPoint> drawn = edges(frame);
  ASSERT_TRUE(waitFor([&] { return std::all_of(drawn.begin(), drawn.end(), marked); }, 30000)) << "no frame drawn";

  // The frame button again puts the tool down; its highlight goes.
  ASSERT_TRUE(clickToolbarAction("frame"));
  const std::optional<QPoint> button = toolbarActionCentre("frame");
  ASSERT_TRUE(button.has_value());
  ASSERT_TRUE(waitFor(
      [&] {
        const QRgb c = screen().pixelAt(*button - QPoint(12, 0));
        return !(qBlue(c) > 215 && qGreen(c) > 90 && qGreen(c) < 115);
      },
      15000))
      << "the frame button still shows the tool chosen";

  // Dragged by a point inside the selection, clear of the frame.
  const QPoint by(60, 40);
  drag(QRect(selection_.topLeft() + QPoint(300, 200), QSize(by.x(), by.y())));
  const std::vector<QPoint> moved = edges(frame.translated(by));
  ASSERT_TRUE(waitFor([&] { return std::all_of(moved.begin(), moved.end(), marked); }, 30000))
      << "the frame did not go with the selection";
  EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(), marked)) << "the frame stayed where it was drawn";

  ASSERT_TRUE(clickToolbarAction("copy"));
  ASSERT_TRUE(waitFor([&] { return !captureOpen(); }, 20000));
  const QImage copied = copiedImage();
  ASSERT_FALSE(copied.isNull()) << "no picture on the clipboard";
  ASSERT_EQ(copied.size(), selection_.size());
  // The picture is the moved selection's: the frame is where it was drawn in it.
  QRect red;
  const QImage argb = copied.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x)
      if (reddish(argb.pixel(x, y))) red |= QRect(x, y, 1, 1);
  // The stroke's middle runs from (60, 60) to (160, 130); its width spreads it a little.
  EXPECT_LE(std::abs(red.left() - 60), 5) << red.left();
  EXPECT_LE(std::abs(red.top() - 60), 5) << red.top();
  EXPECT_LE(std::abs(red.right() - 160), 5) << red.right();
  EXPECT_LE(std::abs(red.bottom() - 130), 5) << red.bottom();
  EXPECT_TRUE(residentRunning());
}

// A polyline drawn click by click: its open end follows the pointer, a
// right-click keeps it, and one undo takes the whole line away again. A
// click on its last vertex goes on drawing from there, and one undo takes
// back only what was added then.
TEST_P(AnnotationTools, APolylineIsDrawnClickByClickAndGoesOnFromItsLastVertex) {
  ASSERT_NO_FATAL_FAILURE(openCaptureWithToolbar());
  const auto marked = [&](QPoint p) { return reddishPixelsAround(p, 3) >= 6; };
  const QPoint a = selection_.topLeft() + QPoint(60, 60);
  const QPoint b = a + QPoint(140, 0);
  const QPoint c = b + QPoint(0, 100);
  const QPoint d = c + QPoint(-140, 0);
  const auto middle = [](QPoint from, QPoint to) { return (from + to) / 2; };
  ASSERT_NO_FATAL_FAILURE(chooseTool("line", a));
  screen().click(a);
  screen().click(b);
  ASSERT_TRUE(waitFor([&] { return marked(middle(a, b)); }, 30000)) << "no first segment";
  screen().movePointer(c.x(), c.y());
  ASSERT_TRUE(waitFor([&] { return marked(middle(b, c)); }, 30000)) << "the open end does not follow the pointer";
  screen().click(c);
  screen().click(c, 3);
  const std::optional<QPoint> button = toolbarActionCentre("line");
  ASSERT_TRUE(button.has_value());
  ASSERT_TRUE(waitFor(
      [&] {
        const QRgb shown = screen().pixelAt(*button - QPoint(12, 0));
        return !(qBlue(shown) > 215 && qGreen(shown) > 90 && qGreen(shown) < 115);
      },
      15000))
      << "the right-click did not put the line tool down";
  EXPECT_TRUE(marked(middle(a, b)) && marked(middle(b, c))) << "the line was not kept";

  // Going on from the last vertex, to d.
  ASSERT_NO_FATAL_FAILURE(chooseTool("line", c));
  screen().click(c);
  screen().click(d);
  screen().click(d, 3);
  ASSERT_TRUE(waitFor([&] { return marked(middle(c, d)); }, 30000)) << "the line did not go on from its last vertex";
  EXPECT_TRUE(marked(middle(a, b)) && marked(middle(b, c)));

  ASSERT_TRUE(clickToolbarAction("undo"));
  ASSERT_TRUE(waitFor([&] { return !marked(middle(c, d)); }, 30000)) << "undo did not take back the added segment";
  EXPECT_TRUE(marked(middle(a, b)) && marked(middle(b, c))) << "undo took more than the added segment";
  ASSERT_TRUE(clickToolbarAction("undo"));
  ASSERT_TRUE(waitFor([&] { return !marked(middle(a, b)) && !marked(middle(b, c)); }, 30000))
      << "one undo did not take the whole line away";
  EXPECT_TRUE(residentRunning());
}

// A person clicks a tool and drags in the selection at once, without waiting
// for the button to show it chosen; a slow program has both queued together.
// Frame and brush in turn, each in a fresh place: a drag handled before its
// tool was chosen draws the other shape, or none (it moves the selection).
TEST_P(AnnotationTools, DragRightAfterAToolButtonDrawsWithThatToolOnABusyMachine) {
  ASSERT_NO_FATAL_FAILURE(openCaptureWithToolbar());
  const auto marked = [&](QPoint p) { return reddishPixelsAround(p, 3) >= 6; };
  EveryCoreBusy load;
  for (int round = 0; round < 6; ++round) {
    const bool frame = round % 2 == 0;
    SCOPED_TRACE(testing::Message() << "round " << round << (frame ? ": frame" : ": brush"));
    const QPoint start = selection_.topLeft() + QPoint(40 + (round % 3) * 130, 50 + (round / 3) * 110);
    const QPoint end = start + QPoint(80, 60);
    // A frame's edges, away from its rounded corners and handles; the brush
    // stroke's diagonal, which is inside a frame and clear of it.
    const std::vector<QPoint> edges = {QPoint(start.x() + 40, start.y()), QPoint(start.x() + 40, end.y()),
                                       QPoint(start.x(), start.y() + 30), QPoint(end.x(), start.y() + 30)};
    const std::vector<QPoint> diagonal = {start + QPoint(20, 15), start + QPoint(40, 30), start + QPoint(60, 45)};
    const std::vector<QPoint>& drawn = frame ? edges : diagonal;
    const std::vector<QPoint>& clear = frame ? diagonal : edges;

    ASSERT_TRUE(clickToolbarAction(frame ? "frame" : "brush"));
    drag(QRect(start, QSize(80, 60)));
    ASSERT_TRUE(waitFor([&] { return std::all_of(drawn.begin(), drawn.end(), marked); }, 30000))
        << "the drag did not draw with the tool chosen just before it";
    EXPECT_TRUE(std::none_of(clear.begin(), clear.end(), marked)) << "the drag drew with the tool chosen before";
  }
  EXPECT_TRUE(captureOpen());
}

// A drawn frame moved by its outline, resized by a corner and turned by the
// ring outside a corner: each drag shows the frame where the pointer left it,
// and one Ctrl+Z puts back the whole drag (not only its last step, and not the
// frame's drawing).
TEST_P(AnnotationTools, FrameDraggedByItsOutlineCornerOrRingIsUndoneInOneStep) {
  ASSERT_NO_FATAL_FAILURE(openCaptureWithToolbar());
  const QPoint start = selection_.topLeft() + QPoint(60, 60);
  const QSize size(100, 80);
  const QPoint centre = start + QPoint(size.width() / 2, size.height() / 2);
  ASSERT_NO_FATAL_FAILURE(chooseTool("frame", start));
  const auto marked = [&](QPoint p) { return reddishPixelsAround(p, 3) >= 6; };
  // The middles of a box's top and right edges, away from corner handles.
  const auto edges = [](QPoint topLeft, QSize box) {
    return std::vector<QPoint>{topLeft + QPoint(box.width() / 2, 0), topLeft + QPoint(box.width(), box.height() / 2)};
  };
  const auto shows = [&](const std::vector<QPoint>& at) {
    return waitFor([&] { return std::all_of(at.begin(), at.end(), marked); }, 20000);
  };
  const auto shown = [&](const std::vector<QPoint>& at) { return std::any_of(at.begin(), at.end(), marked); };
  const std::vector<QPoint> drawn = edges(start, size);
  const QPoint leftEdge = start + QPoint(0, size.height() / 2);
  const auto undoShowsTheDrawnFrame = [&](const std::vector<QPoint>& dragged) {
    tapKey('z', {0xffe3});  // Ctrl+Z
    ASSERT_TRUE(shows(drawn)) << "one undo does not put the frame back as drawn";
    EXPECT_FALSE(shown(dragged));
  };
  drag(QRect(start, size));
  ASSERT_TRUE(shows(drawn)) << "no frame drawn";

  {
    SCOPED_TRACE("moved by its outline");
    const QPoint by(150, 90);
    drag(QRect(drawn[0], QSize(by.x(), by.y())));
    const std::vector<QPoint> moved = edges(start + by, size);
    ASSERT_TRUE(shows(moved));
    EXPECT_FALSE(shown(drawn));
    ASSERT_NO_FATAL_FAILURE(undoShowsTheDrawnFrame(moved));
  }
  {
    SCOPED_TRACE("resized by a corner");
    screen().click(leftEdge);  // picks it without moving it
    drag(QRect(start + QPoint(size.width(), size.height()), QSize(60, 40)));
    const std::vector<QPoint> resized = edges(start, size + QSize(60, 40));
    ASSERT_TRUE(shows(resized));
    EXPECT_FALSE(marked(drawn[1]));  // the old right edge, inside the grown frame
    ASSERT_NO_FATAL_FAILURE(undoShowsTheDrawnFrame({resized[1]}));
  }
  {
    SCOPED_TRACE("turned by the ring outside a corner");
    screen().click(leftEdge);
    // 20 pt out from the bottom-right corner along its diagonal, then a
    // quarter turn about the centre: the 100 x 80 box stands 80 x 100.
    const int out = qRound(20 * uiScale() / std::sqrt(2.0));
    const QPoint ring = start + QPoint(size.width() + out, size.height() + out) - centre;
    const QPoint quarter(-ring.y(), ring.x());
    drag(QRect(centre + ring, QSize(quarter.x() - ring.x(), quarter.y() - ring.y())));
    const std::vector<QPoint> turned = edges(centre - QPoint(size.height() / 2, size.width() / 2), size.transposed());
    ASSERT_TRUE(shows(turned));
    EXPECT_FALSE(shown(drawn));
    ASSERT_NO_FATAL_FAILURE(undoShowsTheDrawnFrame(turned));
  }
  EXPECT_TRUE(captureOpen());
}

// A text typed key by key shows whole at every keystroke: after each letter
// the text's ink holds both stems of every letter typed so far (H, and 口 in
// Chinese), each the height of the letters, with no dark bar through any of
// them (letters under the reach of the item's handles were once left out
// until the text was finished). At scale 1 and 2. 口 is typed by XTest on a
// spare key mapped to it, as an input method hands a character over.
TEST_P(AnnotationTools, TextTypedKeyByKeyShowsWholeAtEveryKeystroke) {
  ASSERT_TRUE(showPicture(backgroundImage(screenRect().size())));
  const uint8_t chineseKey = keys().mapSpareKey(0x1000000 + 0x53E3);  // 口
  ASSERT_NE(chineseKey, 0) << "no spare key to type 口 with";
  for (const int s : {1, 2}) {
    ASSERT_NO_FATAL_FAILURE(startResidentAtScale(s));
    for (const char* letter : {"H", "口"}) {
      SCOPED_TRACE(std::string(letter) + " at scale " + std::to_string(s));
      const bool latin = std::string_view(letter) == "H";
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
      const QPoint at = selection_.topLeft() + QPoint(40, 60);
      ASSERT_NO_FATAL_FAILURE(chooseTool("text", at));
      screen().click(at);
      const QRect area = QRect(at - QPoint(10, 30 * s), QSize(selection_.right() - at.x(), 80 * s)) & selection_;
      // The stems in the area: runs of columns whose red ink spans at least
      // 4/5 of the letters' height; and whether a dark run crosses the letters.
      struct Look {
        int stems = 0;
        bool darkBar = false;
      };
      const auto look = [&] {
        Look result;
        const QImage shown = screen().grabScreen(area).convertToFormat(QImage::Format_RGB32);
        QRect ink;
        for (int y = 0; y < shown.height(); ++y)
          for (int x = 0; x < shown.width(); ++x)
            if (reddish(shown.pixel(x, y))) ink |= QRect(x, y, 1, 1);
        if (ink.isEmpty()) return result;
        const auto longestRun = [&](int x, const std::function<bool(QRgb)>& test) {
          int longest = 0, run = 0;
          for (int y = ink.top(); y <= ink.bottom(); ++y) {
            run = test(shown.pixel(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
          }
          return longest;
        };
        const auto dark = [](QRgb c) { return qRed(c) < 70 && qGreen(c) < 70 && qBlue(c) < 70; };
        bool inStem = false;
        // The caret stands right of the last letter: the bar test ends before it.
        for (int x = ink.left(); x <= ink.right(); ++x) {
          const bool stem = longestRun(x, reddish) * 5 >= ink.height() * 4;
          if (stem && !inStem) ++result.stems;
          inStem = stem;
          if (x < ink.right() - 1 && longestRun(x, dark) * 2 >= ink.height()) result.darkBar = true;
        }
        return result;
      };
      // Eleven letters, as many as fit in the selection at scale 2.
      for (int typed = 1; typed <= (s == 1 ? 11 : 8); ++typed) {
        SCOPED_TRACE(std::to_string(typed) + " letters typed");
        if (latin) {
          typeText("H");
        } else {
          keys().tap({chineseKey});
        }
        Look seen;
        EXPECT_TRUE(waitFor([&] { return (seen = look()).stems >= 2 * typed; }, 20000))
            << "the text shows " << seen.stems << " whole stems of the " << 2 * typed << " typed";
        EXPECT_FALSE(seen.darkBar) << "a dark bar crosses the letters";
        ASSERT_EQ(seen.stems, 2 * typed);
      }
      // Esc drops the new text (its ink goes), the next closes the capture.
      tapKey(0xff1b);
      ASSERT_TRUE(waitFor([&] { return reddishPixelsIn(area) == 0; }, 20000)) << "Esc does not drop the new text";
      tapKey(0xff1b);
      ASSERT_TRUE(waitUntilCaptureEnded(20000)) << "the capture stays after Esc";
    }
  }
  EXPECT_TRUE(residentRunning());
}

// The words of each line of red text in a picture: for every band of rows
// with red ink, the runs of columns with ink, runs apart by less than
// `wordGap` columns counted as one word (letters and Chinese characters stand
// closer than a space's width).
std::vector<int> wordsPerLine(const QImage& image, int wordGap) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<int> words;
  for (const auto& [top, bottom] : reddishRowBands(argb)) {
    int count = 0, lastInk = -1;
    for (int x = 0; x < argb.width(); ++x) {
      bool ink = false;
      for (int y = top; y <= bottom && !ink; ++y) ink = reddish(argb.pixel(x, y));
      if (!ink) continue;
      if (lastInk < 0 || x - lastInk > wordGap) ++count;
      lastInk = x;
    }
    words.push_back(count);
  }
  return words;
}

// How wide the red ink of each line is, first to last inked column.
std::vector<int> inkWidthPerLine(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<int> widths;
  for (const auto& [top, bottom] : reddishRowBands(argb)) {
    int first = -1, last = -1;
    for (int x = 0; x < argb.width(); ++x)
      for (int y = top; y <= bottom; ++y)
        if (reddish(argb.pixel(x, y))) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    widths.push_back(last - first + 1);
  }
  return widths;
}

std::string wordsText(const std::vector<int>& words) {
  std::string text;
  for (int w : words) text += (text.empty() ? "" : " / ") + std::to_string(w);
  return text;
}

// A typed text stays whole once finished: on the screen and in the copy, each
// of its lines shows every word on one line. Wide capitals once lost every
// word after the first (the drawing wrapped a line the box was measured for
// and cut the rest), on the screen at both scales and in the copy at scale 1.
// Chinese characters are typed by XTest on spare keys mapped to them, as an
// input method hands them over.
TEST_P(AnnotationTools, TypedTextsStayWholeOnTheScreenAndInTheCopy) {
  ASSERT_TRUE(showPicture(backgroundImage(screenRect().size())));
  struct Text {
    const char* what;
    std::vector<std::string> lines;  // typed with Return between them
    std::vector<int> words;          // words per line
  } const texts[] = {
      {"two words of wide capitals", {"ALPHA BETA"}, {2}},
      {"three words", {"CLOUD MARKET AVA"}, {3}},
      {"one long word", {"WAVYVAULTAVATAR"}, {1}},
      {"Chinese and English", {"\xe7\x9b\xb4\xe6\x8e\xa5\xe5\xa4\x8d\xe5\x88\xb6\xe6\xb5\x8b\xe8\xaf\x95 copy now"}, {3}},
      {"a line break", {"HELLO AUDIT", "TAV WAY"}, {2, 2}},
  };
  // 直接复制测试: one spare key each.
  const uint32_t chinese[] = {0x76F4, 0x63A5, 0x590D, 0x5236, 0x6D4B, 0x8BD5};
  std::vector<uint8_t> chineseKeys;
  for (const uint32_t c : chinese) {
    chineseKeys.push_back(keys().mapSpareKey(0x1000000 + c));
    ASSERT_NE(chineseKeys.back(), 0) << "no spare key to type a Chinese character with";
  }
  for (const int s : {1, 2}) {
    ASSERT_NO_FATAL_FAILURE(startResidentAtScale(s));
    // Wide enough at scale 2 for every text to stand whole inside it.
    const QRect area = s == 1 ? selection_ : QRect(QPoint(201, 181), QSize(1001, 277));
    for (const Text& text : texts) {
      SCOPED_TRACE(std::string(text.what) + " at scale " + std::to_string(s));
      putTextOnTheClipboard("no picture");  // the last text's copy is not taken for this one's
      ASSERT_NO_FATAL_FAILURE(dragSelection(area));
      const QPoint at = area.topLeft() + QPoint(20, 40);
      ASSERT_NO_FATAL_FAILURE(chooseTool("text", at));
      screen().click(at);
      for (size_t i = 0; i < text.lines.size(); ++i) {
        if (i > 0) tapKey(0xff0d);
        std::string_view line = text.lines[i];
        if (std::string_view(text.what) == "Chinese and English") {
          for (const uint8_t key : chineseKeys) keys().tap({key});
          line.remove_prefix(std::string_view("\xe7\x9b\xb4\xe6\x8e\xa5\xe5\xa4\x8d\xe5\x88\xb6\xe6\xb5\x8b\xe8\xaf\x95").size());
        }
        typeText(line);
      }
      // The editor shows the whole text (some Chinese characters stand apart
      // inside as far as words do: what the editor shows is the measure); the
      // frame tool then finishes it.
      const int gap = 4 * s;
      std::vector<int> seen;
      const auto whole = [&](const std::vector<int>& words) {
        if (words.size() != text.words.size()) return false;
        for (size_t i = 0; i < words.size(); ++i)
          if (words[i] < text.words[i]) return false;
        return true;
      };
      // Every word of every line, and the copy's lines as long as the
      // screen's: a drawing made apart may set Chinese characters a pixel
      // further apart, never drop a word.
      std::vector<int> widths;
      const auto asLong = [&](const std::vector<int>& shown) {
        if (shown.size() != widths.size()) return false;
        for (size_t i = 0; i < shown.size(); ++i)
          if (std::abs(shown[i] - widths[i]) > 3 * s) return false;
        return true;
      };
      QImage shown;
      ASSERT_TRUE(waitFor([&] { return whole(seen = wordsPerLine(shown = screen().grabScreen(area), gap)); }, 20000))
          << "while typing the editor shows " << wordsText(seen);
      // The tool's click comes after every key: the finished text is the whole text.
      ASSERT_NO_FATAL_FAILURE(chooseTool("frame", area.center()));
      EXPECT_TRUE(waitFor([&] { return whole(seen = wordsPerLine(shown = screen().grabScreen(area), gap)); }, 20000))
          << "once finished the screen shows " << wordsText(seen) << " words a line";
      widths = inkWidthPerLine(shown);
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
      const QImage copied = copiedImage();
      ASSERT_FALSE(copied.isNull()) << "nothing copied";
      EXPECT_TRUE(whole(wordsPerLine(copied, gap))) << "the copy shows " << wordsText(wordsPerLine(copied, gap));
      EXPECT_TRUE(asLong(inkWidthPerLine(copied)))
          << "the copy's lines are " << wordsText(inkWidthPerLine(copied)) << " px long of " << wordsText(widths);
      ASSERT_TRUE(waitUntilCaptureEnded(20000));
    }
  }
  EXPECT_TRUE(residentRunning());
}

// How a picture shows red text: its lines (bands of rows with ink), where each
// line's ink begins and ends, its words (runs of inked columns apart by less
// than `wordGap`) and all its inked pixels.
struct TextReading {
  std::vector<std::pair<int, int>> extents;  // first and last inked column of each line
  std::vector<int> words;
  int ink = 0;
  int right() const {
    int r = -1;
    for (const auto& e : extents) r = std::max(r, e.second);
    return r;
  }
};

TextReading readText(const QImage& picture, int wordGap) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  TextReading reading;
  reading.words = wordsPerLine(argb, wordGap);
  for (const auto& [top, bottom] : reddishRowBands(argb)) {
    int first = -1, last = -1;
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < argb.width(); ++x)
        if (reddish(argb.pixel(x, y))) {
          ++reading.ink;
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    reading.extents.push_back({first, last});
  }
  return reading;
}

// Where a picture shows a text marked in the editor: the places where a
// square `side` pixels wide is blue all over (the highlight behind the marked
// text). The text box's dashed frame is blue too, but thinner than that.
int markedPlaces(const QImage& picture, int side) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const int w = rgb.width(), h = rgb.height();
  // Blue pixels above and left of each place, summed (one row and column more).
  std::vector<int> sums(size_t(w + 1) * (h + 1), 0);
  const auto at = [&](int x, int y) -> int& { return sums[size_t(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < w; ++x)
      at(x + 1, y + 1) = (qBlue(line[x]) - qRed(line[x]) > 60) + at(x, y + 1) + at(x + 1, y) - at(x, y);
  }
  int places = 0;
  for (int y = side; y <= h; ++y)
    for (int x = side; x <= w; ++x)
      places += at(x, y) - at(x - side, y) - at(x, y - side) + at(x - side, y - side) == side * side;
  return places;
}

std::string describe(const TextReading& r) {
  std::string text = std::to_string(r.extents.size()) + " lines of " + wordsText(r.words) + " words, ink";
  for (const auto& [first, last] : r.extents) text += " " + std::to_string(first) + ".." + std::to_string(last);
  return text + ", " + std::to_string(r.ink) + " px";
}

// A text typed near the selection's right edge, or longer than the selection
// is wide, once ran past the edge and was cut there when finished: the
// editor showed every word, the picture kept "edge t". Every typed text now
// stays inside the selection, wrapped at its right edge by words (by
// characters where a word is wider than the room), a text that fits on one
// line: while typing, once finished, opened again and in the copy, the same
// lines, every word present (as much ink as the same text typed unwrapped in
// a wide selection, and every word of a line counted where no word breaks).
TEST_P(AnnotationTools, TextsTypedPastTheSelectionsEdgeWrapInsideItOnTheScreenAndInTheCopy) {
  ASSERT_TRUE(showPicture(backgroundImage(screenRect().size())));
  const std::string sentence =
      "every typed word stays inside the picture when a sentence runs past the right edge";
  const std::string chinese = "\xe7\x9b\xb4\xe6\x8e\xa5\xe5\xa4\x8d\xe5\x88\xb6\xe6\xb5\x8b\xe8\xaf\x95";  // 直接复制测试
  // 直接复制测试: one spare key each.
  const uint32_t chineseCodes[] = {0x76F4, 0x63A5, 0x590D, 0x5236, 0x6D4B, 0x8BD5};
  std::vector<uint8_t> chineseKeys;
  for (const uint32_t c : chineseCodes) {
    chineseKeys.push_back(keys().mapSpareKey(0x1000000 + c));
    ASSERT_NE(chineseKeys.back(), 0) << "no spare key to type a Chinese character with";
  }
  // A text typed piece by piece: "#" stands for the six Chinese characters.
  struct Text {
    const char* what;
    std::string typed;
    int words;  // Latin words, counted on the lines where no word breaks (0: Chinese)
  };
  const Text edge{"edge text here", "edge text here", 3};
  const Text longSentence{"a fifteen-word sentence", sentence, 15};
  const Text chineseText{"Chinese", "####", 0};
  const Text mixed{"Chinese and English", "# copy now # and more # words", 0};
  enum class At { Left, Middle, NearTheRightEdge };
  struct Case {
    const Text* text;
    At at;
    bool oneLine;  // fits: the design's single line
  } const cases[] = {
      {&edge, At::Left, true},           {&edge, At::Middle, true},  {&edge, At::NearTheRightEdge, false},
      {&longSentence, At::Left, false},  {&chineseText, At::Middle, false}, {&mixed, At::Middle, false},
  };
  const auto type = [&](const std::string& text) {
    std::string latin;
    for (const char c : text) {
      if (c != '#') {
        latin += c;
        continue;
      }
      if (!latin.empty()) typeText(latin);
      latin.clear();
      for (const uint8_t key : chineseKeys) keys().tap({key});
    }
    if (!latin.empty()) typeText(latin);
  };
  for (const int s : {1, 2}) {
    ASSERT_NO_FATAL_FAILURE(startResidentAtScale(s));
    const int gap = 4 * s;
    const QRect selection = s == 1 ? selection_ : QRect(QPoint(201, 181), QSize(1001, 477));
    // Each text typed where it fits on one line, finished: its ink and words.
    std::map<const Text*, TextReading> unwrapped;
    for (const Text* text : {&edge, &longSentence, &chineseText, &mixed}) {
      SCOPED_TRACE(std::string(text->what) + " unwrapped at scale " + std::to_string(s));
      const QRect wide(QPoint(21, 181), QSize(screenRect().width() - 42, 160 * s));
      ASSERT_NO_FATAL_FAILURE(dragSelection(wide));
      const QPoint at = wide.topLeft() + QPoint(20, 40);
      ASSERT_NO_FATAL_FAILURE(chooseTool("text", at));
      screen().click(at);
      type(text->typed);
      ASSERT_NO_FATAL_FAILURE(chooseTool("frame", wide.center()));
      TextReading shown, last;
      // One line with ink, read the same twice over (it has settled).
      ASSERT_TRUE(waitFor([&] {
        last = shown;
        shown = readText(screen().grabScreen(wide), gap);
        return shown.extents.size() == 1 && shown.ink > 200 && shown.ink == last.ink && shown.extents == last.extents;
      }, 20000)) << "the text does not show on one line: " << describe(shown);
      unwrapped[text] = shown;
      ASSERT_NO_FATAL_FAILURE(leaveToolThenCapture("frame"));
    }
    for (const Case& c : cases) {
      const char* where = c.at == At::Left ? "left" : c.at == At::Middle ? "middle" : "30 pt inside the right edge";
      SCOPED_TRACE(std::string(c.text->what) + " at the " + where + " at scale " + std::to_string(s));
      putTextOnTheClipboard("no picture");
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
      const QPoint at = c.at == At::Left     ? selection.topLeft() + QPoint(20, 40)
                        : c.at == At::Middle ? QPoint(selection.center().x(), selection.top() + 40)
                                             : QPoint(selection.right() - 30 * s, selection.top() + 40);
      ASSERT_NO_FATAL_FAILURE(chooseTool("text", at));
      screen().click(at);
      type(c.text->typed);
      // The screen beside the selection too: a text running past its edge shows there.
      const QRect around = selection.adjusted(0, 0, 300 * s, 0) & screenRect();
      // The editor has taken every typed key once it shows what a key typed
      // after them does: Shift+Home marks the last line up to the caret, End
      // lets go of it with the caret back at the end. Only then does the
      // screen show the whole text typed, however long the keys took to
      // reach the program. The highlight is looked for inside the selection,
      // away from its border and handles; the look after End, which finds
      // none, shows that nothing else passes for it.
      const QRect inside = selection.adjusted(6 * s, 6 * s, -6 * s, -6 * s);
      const auto marked = [&] { return markedPlaces(screen().grabScreen(inside), 2 * s + 1) > 0; };
      tapKey(0xff50, {0xffe1});  // Shift+Home
      ASSERT_TRUE(waitFor(marked, 20000)) << "Shift+Home marks nothing in the editor";
      tapKey(0xff57);  // End
      ASSERT_TRUE(waitFor([&] { return !marked(); }, 20000)) << "End leaves the editor's text marked";
      const TextReading& reference = unwrapped[c.text];
      const auto wordsOf = [](const TextReading& r) {
        int words = 0;
        for (const int w : r.words) words += w;
        return words;
      };
      // Every word inside the picture `width` wide: as much ink as the text
      // unwrapped (a Chinese character drawn apart may differ by a few
      // pixels; a word cut off takes all of its own), and as many words
      // where no word breaks.
      const auto whole = [&](const TextReading& r, int width) {
        if (r.extents.empty() || (c.oneLine && r.extents.size() != 1) || (!c.oneLine && r.extents.size() < 2)) return false;
        if (r.right() > width - 4) return false;  // past or up to the edge
        if (std::abs(r.ink - reference.ink) * 100 > reference.ink * 15) return false;
        // Words apart by the width of a space: told apart surely at scale 2.
        if (s == 2 && c.text->words > 0 && c.at != At::NearTheRightEdge && wordsOf(r) != wordsOf(reference)) return false;
        return true;
      };
      // The same lines: as many, each as long, each where the first starts.
      const auto sameLines = [&](const TextReading& a, const TextReading& b) {
        if (a.extents.size() != b.extents.size() || a.extents.empty()) return false;
        for (size_t i = 0; i < a.extents.size(); ++i) {
          const int aLeft = a.extents[i].first - a.extents[0].first, bLeft = b.extents[i].first - b.extents[0].first;
          const int aLength = a.extents[i].second - a.extents[i].first, bLength = b.extents[i].second - b.extents[i].first;
          if (std::abs(aLeft - bLeft) > 3 * s || std::abs(aLength - bLength) > 3 * s) return false;
        }
        return true;
      };
      // Read until the screen shows the same twice over.
      const auto settled = [&](TextReading& reading, const std::function<bool(const TextReading&)>& good) {
        TextReading last;
        return waitFor([&] {
          last = reading;
          reading = readText(screen().grabScreen(around), gap);
          return good(reading) && reading.ink == last.ink && reading.extents == last.extents;
        }, 20000);
      };
      const int width = selection.width();
      TextReading typing, finished, again, copied;
      EXPECT_TRUE(settled(typing, [&](const TextReading& r) { return whole(r, width); }))
          << "while typing the screen shows " << describe(typing) << ", unwrapped " << describe(reference);
      ASSERT_NO_FATAL_FAILURE(chooseTool("frame", selection.center()));
      EXPECT_TRUE(settled(finished, [&](const TextReading& r) { return whole(r, width) && sameLines(r, typing); }))
          << "once finished the screen shows " << describe(finished) << ", typed " << describe(typing);
      ASSERT_FALSE(finished.extents.empty());
      // Opened again, the text shows the same lines.
      const int firstTop = reddishRowBands(screen().grabScreen(around)).front().first;
      const QPoint onText = around.topLeft() + QPoint((finished.extents[0].first + finished.extents[0].second) / 2, firstTop + 6 * s);
      ASSERT_NO_FATAL_FAILURE(chooseTool("text", onText));
      screen().click(onText);
      EXPECT_TRUE(settled(again, [&](const TextReading& r) { return whole(r, width) && sameLines(r, finished); }))
          << "opened again it shows " << describe(again) << ", finished " << describe(finished);
      ASSERT_NO_FATAL_FAILURE(chooseTool("frame", selection.center()));
      TextReading closed;
      EXPECT_TRUE(settled(closed, [&](const TextReading& r) { return sameLines(r, finished); }));
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
      const QImage copy = copiedImage();
      ASSERT_FALSE(copy.isNull()) << "nothing copied";
      copied = readText(copy, gap);
      EXPECT_TRUE(whole(copied, copy.width()) && sameLines(copied, finished))
          << "the copy shows " << describe(copied) << ", the screen " << describe(finished);
      ASSERT_TRUE(waitUntilCaptureEnded(20000));
    }
  }
  EXPECT_TRUE(residentRunning());
}

// What a tool of the toolbar leaves in the selection, and where to look for it.
enum class Ink {
  Red,      // the default annotation colour
  Yellow,   // the first sticker of the grid, a yellow star
  Changed,  // anything but the background (a mosaic)
  None,     // nothing to look for (the eraser's cut)
};
struct Tool {
  const char* name;
  std::function<void()> use;  // uses the tool once, as a person does
  Ink ink;
  std::vector<QRect> areas;  // where its work shows, in the selection's pixels
  int least = 6;             // pixels of its ink each area shows at least
};

// The pixels of its ink that a picture of the selection shows in each of the
// tool's areas.
std::vector<int> inkIn(const QImage& picture, const Tool& tool, QPoint origin) {
  std::vector<int> counts;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  for (const QRect& area : tool.areas) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        if (!rgb.rect().contains(x, y)) continue;
        const QRgb c = rgb.pixel(x, y);
        switch (tool.ink) {
          case Ink::Red: count += reddish(c); break;
          case Ink::Yellow: count += qRed(c) > 230 && qGreen(c) > 180 && qBlue(c) < 60; break;
          case Ink::Changed:
            count += (c & 0xFFFFFF) != (backgroundColor(origin.x() + x, origin.y() + y) & 0xFFFFFF);
            break;
          case Ink::None: break;
        }
      }
    counts.push_back(count);
  }
  return counts;
}

class DrawingTools : public AnnotationTools {
 protected:
  const QPoint o = selection_.topLeft();

  bool holdsTheWork(const QImage& picture, const Tool& tool) {
    const std::vector<int> counts = inkIn(picture, tool, o);
    return std::all_of(counts.begin(), counts.end(), [&](int n) { return n >= tool.least; });
  }
  bool holdsNoneOfIt(const QImage& picture, const Tool& tool) {
    const std::vector<int> counts = inkIn(picture, tool, o);
    return std::all_of(counts.begin(), counts.end(), [](int n) { return n == 0; });
  }
  QImage selectionShown() { return screen().grabScreen(selection_); }
  // The pixels of a picture of the selection that are not the background's.
  int changedPixels(const QImage& picture) {
    int changed = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        changed += (picture.pixel(x, y) & 0xFFFFFF) != (backgroundColor(o.x() + x, o.y() + y) & 0xFFFFFF);
    return changed;
  }
  // The sticker grid: the toolbar's child of 176 x 136.
  std::optional<QRect> stickerGrid() {
    for (const MappedWindow& w : screen().mappedTopLevels())
      if (w.geometry.size() == QSize(176, 136)) return w.geometry;
    return std::nullopt;
  }

  // Every tool of the toolbar used once in a capture's selection (a square of
  // 16 px around a point of its work, or the block a mosaic covers). Each
  // leaves open what it leaves open: the caption under a new arrow or badge,
  // the text being typed, the palette with its style strip, a polyline still
  // being clicked out.
  std::vector<Tool> tools() {
    const auto around = [&](QPoint p) { return QRect(p - QPoint(8, 8), QSize(17, 17)); };
    return {
        {"badge", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("badge", o + QPoint(100, 100)));
           screen().click(o + QPoint(100, 100));  // the badge, with its caption open for typing
         }, Ink::Red, {around({100, 100})}, 20},
        {"arrow", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("arrow", o + QPoint(60, 60)));
           drag(QRect(o + QPoint(60, 60), QSize(160, 100)));  // the arrow, with its caption open for typing
         }, Ink::Red, {around({140, 110})}},
        {"line", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("line", o + QPoint(60, 60)));
           screen().click(o + QPoint(60, 60));
           screen().click(o + QPoint(220, 60));
           screen().click(o + QPoint(220, 60), 3);
         }, Ink::Red, {around({140, 60})}},
        // Clicked out and not yet ended by a right-click: it shows, and the
        // keys hand it on as it shows.
        {"line being drawn", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("line", o + QPoint(60, 60)));
           screen().click(o + QPoint(60, 60));
           screen().click(o + QPoint(140, 60));
           screen().click(o + QPoint(220, 140));
         }, Ink::Red, {around({100, 60}), around({180, 100})}},
        {"frame", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("frame", o + QPoint(60, 60)));
           drag(QRect(o + QPoint(60, 60), QSize(120, 80)));
         }, Ink::Red, {around({120, 60}), around({120, 140})}},
        {"brush", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("brush", o + QPoint(60, 60)));
           drag(QRect(o + QPoint(60, 60), QSize(160, 80)));
         }, Ink::Red, {around({140, 100})}},
        {"mosaic", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("mosaic", o + QPoint(60, 120)));
           drag(QRect(o + QPoint(60, 120), QSize(240, 0)));
         }, Ink::Changed, {QRect(170, 115, 20, 10)}, 60},
        {"text", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("text", o + QPoint(60, 90)));
           screen().click(o + QPoint(60, 90));
           typeText("abc");
         }, Ink::Red, {QRect(55, 75, 51, 51)}, 30},
        // Chosen in its grid, which closes, and placed by a click.
        {"sticker", [&] {
           ASSERT_NO_FATAL_FAILURE(chooseTool("sticker", o + QPoint(150, 100)));
           std::optional<QRect> grid;
           ASSERT_TRUE(waitFor([&] { return (grid = stickerGrid()).has_value(); }, 15000)) << "no sticker grid";
           const QPoint star = grid->topLeft() + QPoint(12 + 12, 40 + 13);  // the first cell's yellow star
           ASSERT_TRUE(waitFor([&] { const QRgb c = screen().pixelAt(star); return qRed(c) > 230 && qGreen(c) > 180 && qBlue(c) < 60; }, 15000))
               << "the grid shows no star";
           screen().click(star);
           ASSERT_TRUE(waitFor([&] { return !stickerGrid(); }, 15000)) << "choosing a sticker left its grid open";
           screen().click(o + QPoint(150, 100));
         }, Ink::Yellow, {around({150, 100})}, 100},
    };
  }

  // Uses the tool in a new capture and waits until its work shows.
  void useAndSee(const Tool& tool) {
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
    ASSERT_NO_FATAL_FAILURE(tool.use());
    ASSERT_TRUE(waitFor([&] { return holdsTheWork(selectionShown(), tool); }, 20000))
        << "the " << tool.name << " shows nothing where it was used";
  }
};

// The copy and save keys act after every drawing tool of the toolbar, as its
// Copy and Save buttons do, whatever the tool leaves open, and hand on what the
// screen shows. One capture per tool and key: the tool used once, its work
// seen on the screen, then Ctrl+C (the picture on the clipboard, read by
// another client, and the capture closed) or Ctrl+S (the save dialog takes the
// keyboard; the file it writes is the picture), which holds that work. The
// eraser too: a stroke cut in its middle.
TEST_P(DrawingTools, TheCopyAndSaveKeysActAfterEveryTool) {
  ASSERT_TRUE(showPicture(backgroundImage(screenRect().size())));
  ASSERT_NO_FATAL_FAILURE(startResident());
  std::vector<Tool> tools = this->tools();
  tools.push_back({"eraser", [&] {
                     // A stroke, then the eraser across its middle: the stroke is cut there.
                     ASSERT_NO_FATAL_FAILURE(chooseTool("brush", o + QPoint(60, 150)));
                     drag(QRect(o + QPoint(60, 150), QSize(200, 0)));
                     ASSERT_TRUE(waitFor([&] { return reddishPixelsAround(o + QPoint(160, 150), 3) >= 6; }, 20000));
                     ASSERT_NO_FATAL_FAILURE(chooseTool("eraser", o + QPoint(160, 100)));
                     drag(QRect(o + QPoint(160, 100), QSize(0, 100)));
                     ASSERT_TRUE(waitFor([&] { return reddishPixelsAround(o + QPoint(160, 150), 3) == 0; }, 20000))
                         << "the eraser did not cut the stroke";
                   },
                   Ink::Red, {QRect(72, 142, 17, 17)}});
  for (const Tool& tool : tools) {
    SCOPED_TRACE(std::string("the copy key after ") + tool.name);
    ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard(QByteArray("before ") + tool.name));
    ASSERT_NO_FATAL_FAILURE(useAndSee(tool));
    if (std::string_view(tool.name) == "text") {
      // With text selected in the editor the key copies that text and the capture stays.
      tapKey(0xff50, {0xffe1});  // Shift+Home
      tapKey('c', {0xffe3});
      ASSERT_TRUE(waitFor([&] { return readClipboard(QStringLiteral("UTF8_STRING")) == "abc"; }, 20000))
          << "Ctrl+C did not copy the text selected in the editor";
      EXPECT_TRUE(captureOpen());
      tapKey(0xff57);  // End: nothing selected any more
    }
    tapKey('c', {0xffe3});  // Ctrl+C
    ASSERT_TRUE(waitUntilCaptureEnded(20000)) << "Ctrl+C left the capture open";
    const QImage copied = copiedImage();
    ASSERT_FALSE(copied.isNull()) << "no picture on the clipboard";
    ASSERT_EQ(copied.size(), selection_.size());
    EXPECT_TRUE(holdsTheWork(copied, tool)) << "the picture copied does not hold what the screen showed";
  }
  for (const Tool& tool : tools) {
    SCOPED_TRACE(std::string("the save key after ") + tool.name);
    ASSERT_NO_FATAL_FAILURE(useAndSee(tool));
    tapKey('s', {0xffe3});  // Ctrl+S
    const QString name = QStringLiteral("after-%1.png").arg(QString::fromUtf8(tool.name).replace(' ', '-'));
    const QString saved = saveThroughTheDialog(name);
    ASSERT_FALSE(saved.isEmpty()) << "Ctrl+S opened no save dialog, or it wrote nothing";
    ASSERT_TRUE(waitUntilCaptureEnded(20000));
    QImage picture;
    ASSERT_TRUE(waitFor([&] { return picture.load(saved, "PNG"); }, 20000)) << "the saved file is no picture";
    ASSERT_EQ(picture.size(), selection_.size());
    EXPECT_TRUE(holdsTheWork(picture, tool)) << "the picture saved does not hold what the screen showed";
  }
  EXPECT_TRUE(residentRunning());
}

// One Ctrl+Z takes back what one use of a tool made, whatever the tool left
// open (the empty caption of a new arrow or badge goes with it; the typing of
// a text is taken back in its editor; a polyline being clicked out is
// dropped): the screen no longer shows it, and Ctrl+C then copies the bare
// selection.
TEST_P(DrawingTools, OneUndoTakesBackWhatEveryToolMade) {
  ASSERT_TRUE(showPicture(backgroundImage(screenRect().size())));
  ASSERT_NO_FATAL_FAILURE(startResident());
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(std::string("one undo after ") + tool.name);
    ASSERT_NO_FATAL_FAILURE(useAndSee(tool));
    tapKey('z', {0xffe3});  // Ctrl+Z
    EXPECT_TRUE(waitFor([&] { return holdsNoneOfIt(selectionShown(), tool); }, 20000))
        << "one undo left the " << tool.name << " on the screen";
    tapKey('c', {0xffe3});  // Ctrl+C
    ASSERT_TRUE(waitUntilCaptureEnded(20000)) << "Ctrl+C left the capture open";
    const QImage copied = copiedImage();
    ASSERT_EQ(copied.size(), selection_.size());
    EXPECT_EQ(changedPixels(copied), 0) << "the picture copied after one undo is not the bare selection";
  }
  EXPECT_TRUE(residentRunning());
}

// A click on the dimmed desktop outside the selection closes the sticker
// grid, and the capture stays.
TEST_P(DrawingTools, AClickOutsideTheSelectionClosesTheStickerGrid) {
  ASSERT_TRUE(showPicture(backgroundImage(screenRect().size())));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
  ASSERT_NO_FATAL_FAILURE(chooseTool("sticker", o + QPoint(150, 100)));
  ASSERT_TRUE(waitFor([&] { return stickerGrid().has_value(); }, 15000)) << "no sticker grid";
  screen().click(selection_.bottomRight() + QPoint(300, -100));
  EXPECT_TRUE(waitFor([&] { return !stickerGrid(); }, 15000)) << "the click outside left the grid open";
  EXPECT_TRUE(captureOpen());
  EXPECT_TRUE(shownUndimmed(QRect(o + QPoint(20, 20), QSize(32, 32)))) << "the selection no longer shows";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DrawingTools, kAllWindowManagers, windowManagerName);

INSTANTIATE_TEST_SUITE_P(WindowManagers, AnnotationTools, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace annotation_tools_test
}  // namespace vex::test
