// The live captures' settings and outputs end to end, as a person uses them:
// a delay typed into the timed capture's panel decides when the screen
// freezes; a GIF recording with a frame drawn on it is saved through the save
// dialog and every frame of the file (decoded with giflib) carries the frame;
// a recording made with every core busy keeps every frame and plays for its
// whole duration; Esc pressed while the annotated GIF is being exported
// cancels only the export, and the capture copies it afterwards. Every case
// runs without a window manager and under openbox.

#include "platform/data/user_defaults.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "e2e/live_capture_fixture.h"
#include "e2e/window_title_fit.h"

namespace live_capture_outputs_test {

namespace {

using namespace vex::test;

constexpr uint32_t kGreen = 0x00ff00;
constexpr uint32_t kEscape = 0xff1b, kReturn = 0xff0d, kControl = 0xffe3;
constexpr QSize kGifPanel(212, 44), kTimedPanel(160, 44);

// A window whose every pixel has its own colour, kept by the X server as the
// window's background.
class NoiseWindow {
 public:
  explicit NoiseWindow(const QRect& geometry) {
    c_ = xcb_connect(nullptr, nullptr);
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const auto w = uint16_t(geometry.width()), h = uint16_t(geometry.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, s->root_depth, pixmap, s->root, w, h);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pixmap, 0, nullptr);
    // In bands of rows that each fit one request.
    const int rows = std::max(1, 200000 / (w * 4));
    std::vector<uint32_t> band(size_t(w) * size_t(rows));
    uint32_t random = 12345;
    for (int y = 0; y < h; y += rows) {
      const int n = std::min(rows, h - y);
      for (size_t i = 0; i < size_t(w) * size_t(n); ++i) {
        random = random * 1664525u + 1013904223u;
        band[i] = random >> 8;
      }
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, w, uint16_t(n), 0, int16_t(y), 0, s->root_depth,
                    uint32_t(size_t(w) * size_t(n) * 4), reinterpret_cast<const uint8_t*>(band.data()));
    }
    xcb_free_gc(c_, gc);
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {pixmap, 1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, s->root, int16_t(geometry.x()), int16_t(geometry.y()), w, h,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_free_pixmap(c_, pixmap);
    xcb_map_window(c_, window_);
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~NoiseWindow() { xcb_disconnect(c_); }
  NoiseWindow(const NoiseWindow&) = delete;
  NoiseWindow& operator=(const NoiseWindow&) = delete;

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
};

// The default annotation colour, RGB(255, 46, 31).
bool isAnnotationRed(QRgb c) { return qRed(c) > 220 && qGreen(c) < 90 && qBlue(c) < 80; }

// The lines of dark text in a picture of an alert, top to bottom: its
// glyphs' ink (8-connected dark pixels) right of the warning sign (its
// yellow), grouped by the rows they share, with the ink of each line's last
// glyph.
struct InkLine {
  QRect bounds;
  std::vector<QPoint> last;  // the pixels of the glyph that ends the line
};
std::vector<InkLine> darkTextLines(const QImage& picture) {
  const int w = picture.width(), h = picture.height();
  int signRight = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = picture.pixel(x, y);
      if (qRed(p) > 150 && qGreen(p) > 100 && qBlue(p) < 100) signRight = std::max(signRight, x);
    }
  const auto dark = [&](int x, int y) { return x > signRight + 2 && qGray(picture.pixel(x, y)) < 140; };
  std::vector<char> seen(size_t(w) * size_t(h), 0);
  std::vector<std::vector<QPoint>> glyphs;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[size_t(y) * w + x] || !dark(x, y)) continue;
      std::vector<QPoint> glyph{{x, y}}, stack{{x, y}};
      seen[size_t(y) * w + x] = 1;
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h || seen[size_t(q.y()) * w + q.x()] ||
                !dark(q.x(), q.y()))
              continue;
            seen[size_t(q.y()) * w + q.x()] = 1;
            glyph.push_back(q);
            stack.push_back(q);
          }
      }
      glyphs.push_back(std::move(glyph));
    }
  const auto boundsOf = [](const std::vector<QPoint>& points) {
    QRect r(points.front(), QSize(1, 1));
    for (const QPoint& p : points) r |= QRect(p, QSize(1, 1));
    return r;
  };
  std::sort(glyphs.begin(), glyphs.end(),
            [&](const auto& a, const auto& b) { return boundsOf(a).top() < boundsOf(b).top(); });
  std::vector<InkLine> lines;
  for (const auto& glyph : glyphs) {
    const QRect g = boundsOf(glyph);
    if (lines.empty() || g.top() > lines.back().bounds.bottom()) {
      lines.push_back({g, glyph});
      continue;
    }
    InkLine& line = lines.back();
    line.bounds |= g;
    if (g.right() >= boundsOf(line.last).right()) line.last = glyph;
  }
  return lines;
}

// The glyph that ends a line is a hyphen: a short bar, wider than high, in
// the middle rows of the line.
bool endsWithAHyphen(const InkLine& line, int scale) {
  QRect g(line.last.front(), QSize(1, 1));
  for (const QPoint& p : line.last) g |= QRect(p, QSize(1, 1));
  const int middle = g.center().y() - line.bounds.top();
  return g.height() <= 2 * scale + 1 && g.width() >= 3 * scale && g.width() > g.height() &&
         middle > line.bounds.height() / 4 && middle < line.bounds.height() * 3 / 4;
}

// The glyph that ends a line is a '/': a stroke nearly as high as the line
// that leans right, its ink in its top rows right of that in its bottom rows.
bool endsWithASlash(const InkLine& line, int scale) {
  QRect g(line.last.front(), QSize(1, 1));
  for (const QPoint& p : line.last) g |= QRect(p, QSize(1, 1));
  if (g.height() * 10 < line.bounds.height() * 6 || g.width() < 3 * scale) return false;
  double top = 0, bottom = 0;
  int inTop = 0, inBottom = 0;
  for (const QPoint& p : line.last) {
    if (p.y() < g.top() + g.height() / 3) top += p.x(), ++inTop;
    if (p.y() > g.bottom() - g.height() / 3) bottom += p.x(), ++inBottom;
  }
  return inTop > 0 && inBottom > 0 && top / inTop > bottom / inBottom + g.width() / 3.0;
}

class LiveCaptureOutputs : public LiveCaptureE2e {
 protected:
  // A grab of a panel item: its text redraws when its value changes.
  QImage panelItem(int left, int width) {
    return screen().grabScreen(QRect(panel_.left() + left + 4, panel_.top() + 4, width - 8, panel_.height() - 8));
  }

  // Clicks a panel item until its picture changes (a lost click is repeated;
  // each accepted click steps the value once).
  bool stepPanelItem(int left, int width) {
    const QImage before = panelItem(left, width);
    clickPanel(panelPoint(left, width));
    return waitFor([&] { return panelItem(left, width) != before; }, 15000);
  }

  // Draws a frame with the toolbar's frame tool inside the selection, `inset`
  // points from its edges, and waits for it on the screen.
  bool drawFrame(int inset) {
    // The toolbar's own pixels on the screen first (it may show a moment
    // after it maps), then its frame button.
    const auto bar = toolbarWindow();
    const auto button = toolbarActionCentre("frame");
    if (!bar || !button) return false;
    if (!waitFor([&] { return fractionShown(bar->geometry, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5; },
                 15000))
      return false;
    if (!clickToolbarAction("frame")) return false;
    const QRect box(selection_.topLeft() + QPoint(inset, inset), selection_.bottomRight() - QPoint(inset, inset));
    // At a hand's pace: the capture sees the pointer arrive before the press.
    screen().movePointer(box.x() - 2, box.y() - 2);
    screen().movePointer(box.x(), box.y());
    screen().sync();
    QThread::msleep(100);
    screen().pressButton(1);
    screen().sync();
    for (int step = 1; step <= 8; ++step) {
      QThread::msleep(30);
      screen().movePointer(box.x() + box.width() * step / 8, box.y() + box.height() * step / 8);
    }
    screen().sync();
    QThread::msleep(30);
    screen().releaseButton(1);
    const QRect leftEdge(box.left() - 4, box.center().y() - 10, 9, 20);
    return waitFor([&] { return fractionShown(leftEdge, [](QPoint, QRgb c) { return isAnnotationRed(c); }) > 0.05; },
                   15000);
  }

  // The capture's temporary GIF files of a kind (private folder under the
  // runtime or the temporary folder).
  QStringList temporaryGifs(const QString& prefix) {
    QStringList found;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      const QString root = environment().value(QString::fromLatin1(variable));
      if (root.isEmpty()) continue;
      QDirIterator it(root, {prefix + QStringLiteral("*.gif")}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) found << it.next();
    }
    return found;
  }

  // The capture's own recording (Vexmora_<time>.gif in the temporary
  // folder): its frame count and the sum of its delays (hundredths of a
  // second); none when there is not exactly one or it cannot be read.
  std::optional<std::pair<int, int>> recordedFramesAndDuration() {
    const QRegularExpression recordingName(QStringLiteral("/Vexmora_[0-9]+\\.gif$"));
    const QStringList recordings = temporaryGifs(QStringLiteral("Vexmora_")).filter(recordingName);
    if (recordings.size() != 1) {
      ADD_FAILURE() << "recordings: " << recordings.join(QLatin1Char(' ')).toStdString();
      return std::nullopt;
    }
    int total = 0;
    const std::optional<DecodedGif> gif =
        decodeGifFile(recordings.front(), false, [&](int, const QImage&, int delay) { total += delay; });
    if (!gif) return std::nullopt;
    return std::make_pair(gif->frameCount, total);
  }

  // Steps the GIF panel to 10 s at 30 fps and records with every core busy
  // until the toolbar offers the recording: no frame is lost and the file
  // plays for 10.00 s.
  void recordTenSecondsAtThirtyFpsWithEveryCoreBusy(int timeoutMs) {
    for (int step = 0; step < 2; ++step) ASSERT_TRUE(stepPanelItem(0, 84)) << "duration click " << step;
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(stepPanelItem(84, 84)) << "frame-rate click " << step;
    {
      EveryCoreBusy load;
      clickStart();
      ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, timeoutMs));
    }
    const auto recorded = recordedFramesAndDuration();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->first, 300);
    EXPECT_EQ(recorded->second, 1000);
  }

  // A frame showing the window's colour in the middle and the drawn frame's
  // left edge `inset` points in; else what is missing.
  static std::string frameCarriesTheAnnotation(int index, const QImage& f, int inset) {
    const int mid = f.height() / 2;
    if ((f.pixel(f.width() / 2, mid) & 0xffffff) != kGreen) return "frame " + std::to_string(index) + ": no window colour";
    bool red = false;
    for (int x = std::max(0, inset - 4); x <= inset + 4 && !red; ++x) red = isAnnotationRed(f.pixel(x, mid));
    return red ? std::string() : "frame " + std::to_string(index) + ": no annotation";
  }
};

TEST_P(LiveCaptureOutputs, TypedDelayDecidesWhenTheTimedCaptureFreezes) {
  const QRect selection(QPoint(301, 203), QSize(161, 97));
  ColourWindow target(selection.adjusted(-30, -30, 30, 30), kGreen);
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('d', kTimedPanel, selection));

  // A double click on the delay item opens its editor over the item (a light
  // field on the dark panel).
  const QRect editor(panel_.left() + 8, panel_.top() + 12, 100, 20);
  auto editorShown = [&] { return fractionShown(editor, [](QPoint, QRgb c) { return qGray(c) > 180; }) > 0.4; };
  const QImage before = panelItem(0, 116);
  const QPoint delayItem = panelPoint(0, 116);
  screen().movePointer(delayItem.x() - 2, delayItem.y());
  screen().click(delayItem);
  screen().click(delayItem);
  ASSERT_TRUE(waitFor(editorShown, 15000)) << "no delay editor after a double click";
  // The text is selected: typing replaces it; a comma reads as the decimal point.
  typeText("4,5");
  tapKey(kReturn);
  ASSERT_TRUE(waitFor([&] { return !editorShown(); }, 15000)) << "the editor stayed open";
  ASSERT_TRUE(waitFor([&] { return panelItem(0, 116) != before; }, 15000)) << "the delay item still shows 2.0 s";

  clickStart();
  QElapsedTimer counting;
  counting.start();
  ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 60000));
  // Not before the typed 4.5 s (the default would have frozen after 2 s).
  EXPECT_GE(counting.elapsed(), 4300);
  tapKey('c', {kControl});
  QImage copied;
  ASSERT_TRUE(waitFor([&] { return copied.loadFromData(readClipboard(QStringLiteral("image/png")), "PNG"); }, 20000));
  EXPECT_EQ(copied.size(), selection.size());
  EXPECT_EQ(copied.pixel(copied.width() / 2, copied.height() / 2) & 0xffffff, kGreen);
}

TEST_P(LiveCaptureOutputs, SavedGifCarriesTheDrawnFrameInEveryFrame) {
  const QRect selection(QPoint(241, 181), QSize(201, 141));
  ColourWindow target(selection.adjusted(-30, -30, 30, 30), kGreen);
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', kGifPanel, selection));
  clickStart();
  // 3 s at 10 fps, then the toolbar offers the recording.
  ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000));
  constexpr int kInset = 30;
  ASSERT_TRUE(drawFrame(kInset)) << "the frame was not drawn";

  ASSERT_TRUE(clickToolbarAction("save"));
  // The save dialog, typed into once it holds the keyboard.
  const QString saved = saveThroughTheDialog(QStringLiteral("e2e-recording.gif"));
  ASSERT_FALSE(saved.isEmpty()) << "no e2e-recording.gif saved through the dialog";

  std::optional<DecodedGif> gif;
  ASSERT_TRUE(waitFor([&] { return (gif = decodeGifFile(saved)) && gif->frameCount == 30; }, 15000))
      << (gif ? gif->frameCount : 0) << " frames";
  EXPECT_EQ(gif->size, selection.size());
  EXPECT_EQ(gif->loopCount, 0);
  for (size_t i = 0; i < gif->frames.size(); ++i) {
    EXPECT_EQ(gif->frames[i].delay, 10);
    const std::string fault = frameCarriesTheAnnotation(int(i), gif->frames[i].image, kInset);
    EXPECT_TRUE(fault.empty()) << fault;
  }
  // A successful save ends the capture: its windows go, not only hide (it
  // hides for the dialog and while it writes the file).
  EXPECT_TRUE(waitUntilCaptureEnded()) << "the capture did not end after the save";
}

// A recording saved into a folder that takes no files (deep in /sys, a folder
// of long, hyphenated names no one can make there), in each UI language: the
// alert that says so stands whole on the screen, its lines break the path
// only after a '/' (a line ending in a hyphen would cut a name in two), and
// its text copied with Ctrl+C holds the path exactly as it is (a path pasted
// into a shell must name the file, with nothing invisible inside its names)
// and every other word in the UI language, the system's reason for the
// failure too.
TEST_P(LiveCaptureOutputs, AFailedSaveShowsItsAlertWholeAndCopiesThePathAsItIs) {
  const QRect selection(QPoint(241, 181), QSize(201, 141));
  ColourWindow target(selection.adjusted(-30, -30, 30, 30), kGreen);
  // Not even root writes there; /proc/sys on a kernel without huge pages.
  const QString folder = QDir(QStringLiteral("/sys/kernel/mm/transparent_hugepage/khugepaged")).exists()
                             ? QStringLiteral("/sys/kernel/mm/transparent_hugepage/khugepaged")
                             : QStringLiteral("/proc/sys/net/ipv4/conf/default");
  const QString missing = folder + QStringLiteral("/old-usb-stick/gif-shots/of-last-week/the-lost-ones");
  const QString taken = missing + QStringLiteral("/recording.gif");
  // Every alert is titled with the program's name; its message says what
  // went wrong.
  const QStringList titles = {QStringLiteral("Vexmora")};
  // The UI language follows the locale at a first launch; a user may also
  // choose Chinese in the settings on an English desktop, where the C
  // library speaks English.
  const struct {
    const char* language;  // LANGUAGE of the resident
    bool chineseChosen;
    int scale;  // QT_SCALE_FACTOR
  } looks[] = {{"zh_CN", false, 1}, {"en_US", false, 1}, {"en_US", true, 2}};
  for (const auto& look : looks) {
    SCOPED_TRACE(std::string(look.language) + (look.chineseChosen ? ", Chinese chosen in the settings" : "") +
                 " at scale " + std::to_string(look.scale));
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(look.scale));
    forgetFirstLaunch();
    if (look.chineseChosen) {
      vex::platform::UserDefaults defaults(environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                                           QStringLiteral("/com.vexmora.Vexmora/defaults.plist"));
      ASSERT_TRUE(defaults.setInteger(QStringLiteral("VexmoraUiLanguage"), 0));
    }
    const bool chineseUi = look.chineseChosen || QString::fromLatin1(look.language).startsWith(QStringLiteral("zh"));
    ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', kGifPanel, selection));
    clickStart();
    ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000));
    ASSERT_TRUE(clickToolbarAction("save"));
    ASSERT_TRUE(pasteIntoTheSaveDialog(taken));

    const std::optional<MappedWindow> alert = waitForResidentWindow(
        [&](const MappedWindow& w) { return titles.contains(screen().windowTitle(w.id)); }, 60000);
    ASSERT_TRUE(alert) << "no alert for the failed save";
    EXPECT_TRUE(frameWholeOnTheScreen(*alert)) << "the alert is not whole on the screen";
    if (underWindowManager()) {
      // Openbox draws the title: the alert is wide enough for all of it.
      const TitleRoom room = waitForRoomForTheTitle(screen(), alert->id);
      EXPECT_TRUE(room.whole()) << "the title needs " << room.needed << " px, its label has " << room.given;
    }
    // The path runs over several lines, each but its last ending in a '/'.
    std::string lines;
    EXPECT_TRUE(waitFor(
        [&] {
          const QImage shown = screen().grabScreen(alert->geometry);
          if (shown.isNull()) return false;
          int slashes = 0, hyphens = 0;
          lines.clear();
          for (const InkLine& line : darkTextLines(shown)) {
            const bool slash = endsWithASlash(line, look.scale), hyphen = endsWithAHyphen(line, look.scale);
            slashes += slash;
            hyphens += hyphen;
            lines += " " + std::to_string(line.bounds.width()) + "x" + std::to_string(line.bounds.height()) +
                     (slash ? " ending in '/'" : hyphen ? " ending in '-'" : "");
          }
          return slashes >= 1 && hyphens == 0;
        },
        10000))
        << "the alert's lines:" << lines;
    // The alert takes the keyboard as it opens.
    ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == alert->id; }, 15000)) << "the alert has no keyboard";
    tapKey('c', {kControl});
    QString copied;
    EXPECT_TRUE(waitFor(
        [&] {
          copied = QString::fromUtf8(readClipboard(QStringLiteral("UTF8_STRING")));
          return copied.contains(QStringLiteral("GIF"));
        },
        10000))
        << "nothing copied from the alert";
    EXPECT_TRUE(copied.contains(missing)) << "the copied text does not hold the path as it is: "
                                         << copied.toStdString();
    EXPECT_FALSE(copied.contains(QChar(0x2060))) << "the copy holds word joiners";
    // Every word in the UI language, the system's reason too: besides the
    // path only the program's and the format's names stay Latin in Chinese.
    QString words = copied;
    words.remove(taken).remove(missing).remove(QStringLiteral("Vexmora")).remove(QStringLiteral("GIF"));
    if (chineseUi) {
      EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
          << "English in the Chinese alert: " << copied.toStdString();
    } else {
      EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[\\x{2e80}-\\x{9fff}\\x{ff00}-\\x{ffef}]"))))
          << "Chinese in the English alert: " << copied.toStdString();
    }
    tapKey(kReturn);
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(alert->id); }, 15000)) << "the alert stayed";
  }
}

TEST_P(LiveCaptureOutputs, EscDuringTheExportCancelsOnlyTheExport) {
  // Right of the probe the pattern check reads (500, 300).
  const QRect selection(QPoint(621, 101), QSize(641, 401));
  ColourWindow target(selection.adjusted(-30, -30, 30, 30), kGreen);
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', kGifPanel, selection));
  // 10 s at 30 fps: the export of 300 frames takes a while.
  ASSERT_NO_FATAL_FAILURE(recordTenSecondsAtThirtyFpsWithEveryCoreBusy(120000));
  constexpr int kInset = 40;
  ASSERT_TRUE(drawFrame(kInset)) << "the frame was not drawn";

  // Copy starts the export; Esc while its file is being written.
  tapKey('c', {kControl});
  ASSERT_TRUE(waitFor([&] { return !temporaryGifs(QStringLiteral("Vexmora_Annotated_")).isEmpty(); }, 30000))
      << "no export started";
  tapKey(kEscape);
  ASSERT_TRUE(waitFor([&] { return temporaryGifs(QStringLiteral("Vexmora_Annotated_")).isEmpty(); }, 60000))
      << "the partial export was not removed";
  EXPECT_TRUE(temporaryGifs(QStringLiteral("Vexmora_Clipboard_")).isEmpty()) << "the cancelled export was copied";
  EXPECT_TRUE(readClipboard(QStringLiteral("image/gif")).isEmpty());
  // The capture stays open with its recording.
  ASSERT_FALSE(captureWindows().empty());
  ASSERT_TRUE(toolbarWindow().has_value());

  // Copied again without Esc: every frame carries the drawn frame.
  tapKey('c', {kControl});
  QByteArray bytes;
  ASSERT_TRUE(waitFor([&] { return (bytes = readClipboard(QStringLiteral("image/gif"))).startsWith("GIF89a"); }, 90000));
  int total = 0;
  std::string fault;
  const std::optional<DecodedGif> gif = decodeGifBytes(bytes, false, [&](int i, const QImage& f, int delay) {
    total += delay;
    if (fault.empty()) fault = frameCarriesTheAnnotation(i, f, kInset);
  });
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->size, selection.size());
  EXPECT_EQ(gif->frameCount, 300);
  EXPECT_EQ(total, 1000);
  EXPECT_TRUE(fault.empty()) << fault;
}

// A large region where every pixel has its own colour, the hardest content
// for a GIF encoder, recorded for 10 s at 30 fps with every core busy: the
// encoder falls far behind the frame timer, and still every frame is written
// and the file plays for exactly 10.00 s.
TEST_P(LiveCaptureOutputs, ABusyRegionRecordedWithEveryCoreBusyKeepsEveryFrame) {
  // Right of the probe the pattern check reads (500, 300).
  const QRect selection(QPoint(621, 101), QSize(1201, 681));
  NoiseWindow target(selection.adjusted(-30, -30, 30, 0));
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', kGifPanel, selection));
  ASSERT_NO_FATAL_FAILURE(recordTenSecondsAtThirtyFpsWithEveryCoreBusy(240000));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LiveCaptureOutputs, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace live_capture_outputs_test
