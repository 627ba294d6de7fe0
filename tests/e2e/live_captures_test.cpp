// The live captures end to end, as a person does them: a window of the test
// shows a known colour (and changes it) where the region is selected; the
// GIF hot key, a drag, the panel's start item; the GIF on the clipboard is
// decoded with giflib. The timed capture freezes what the window showed when
// its countdown ended. Every case runs without a window manager and under
// openbox.

#include <gif_lib.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <set>

#include "e2e/vexmora_e2e.h"

namespace {

using namespace vex::test;

constexpr uint32_t kCycle[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};

// A plain X window of the test's own, below the capture window: it shows one
// colour at a time and counts the presses it receives.
class ColourWindow {
 public:
  explicit ColourWindow(const QRect& geometry) {
    c_ = xcb_connect(nullptr, nullptr);
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {kCycle[0], 1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, s->root, int16_t(geometry.x()), int16_t(geometry.y()),
                      uint16_t(geometry.width()), uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, window_);
    xcb_flush(c_);
  }
  ~ColourWindow() { xcb_disconnect(c_); }
  void setColour(uint32_t rgb) {
    xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  int presses() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) ++presses_;
      free(e);
    }
    return presses_;
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
  int presses_ = 0;
};

struct GifFrame {
  QImage image;
  int delay = 0;
};

// The GIF decoded by giflib: each frame composed on the canvas.
std::vector<GifFrame> decodeGif(const QByteArray& bytes, QSize* size, int* loopCount) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/c.gif");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  f.close();
  int error = 0;
  GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
  if (!gif) return {};
  std::vector<GifFrame> frames;
  if (DGifSlurp(gif) == GIF_OK) {
    *size = QSize(gif->SWidth, gif->SHeight);
    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e)
        if (image.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
            QByteArray(reinterpret_cast<const char*>(image.ExtensionBlocks[e].Bytes), 11) == "NETSCAPE2.0")
          *loopCount = image.ExtensionBlocks[e + 1].Bytes[1] | (image.ExtensionBlocks[e + 1].Bytes[2] << 8);
      GraphicsControlBlock gcb{};
      gcb.TransparentColor = NO_TRANSPARENT_COLOR;
      DGifSavedExtensionToGCB(gif, i, &gcb);
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      const GifImageDesc& d = image.ImageDesc;
      for (int y = 0; map && y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
          const int index = image.RasterBits[y * d.Width + x];
          if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
          const GifColorType c = map->Colors[index];
          canvas.setPixel(d.Left + x, d.Top + y, qRgb(c.Red, c.Green, c.Blue));
        }
      frames.push_back({canvas.copy(), gcb.DelayTime});
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}

class LiveCaptures : public VexmoraE2eTest {
 protected:
  // The panel of a live capture: right-aligned under the selection.
  std::optional<MappedWindow> panel(QSize size) {
    return waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == size; }, 20000);
  }

  void openLiveCapture(uint32_t key, QSize panelSize) {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    screen().movePointer(selection_.x(), selection_.y());
    bool opened = false;
    for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
      tapKey(key, {0xffeb, 0xffe9});  // Super+Alt
      opened = waitFor([&] { return !captureWindows().empty(); }, 5000);
    }
    ASSERT_TRUE(opened);
    // The window was opened over the picture: it shows a dimmed grab, never black.
    const QPoint probe(screenRect().width() - 40, screenRect().height() - 40);
    ASSERT_TRUE(waitFor([&] { return shownDimmed(screen().pixelAt(probe), patternColor(probe.x(), probe.y())); }, 15000));
    drag(selection_);
    const auto shown = panel(panelSize);
    ASSERT_TRUE(shown.has_value());
    panel_ = shown->geometry;
    // Right-aligned with the selection, 10 pt below it.
    EXPECT_EQ(panel_.right(), selection_.right());
    EXPECT_EQ(panel_.top(), selection_.bottom() + 1 + 10);
  }

  void clickStart() {
    const QPoint start(panel_.right() - 22, panel_.center().y());
    screen().movePointer(start.x(), start.y());
    screen().click(start);
  }

  const QRect selection_{QPoint(301, 203), QSize(161, 97)};
  QRect panel_;
};

TEST_P(LiveCaptures, GifRecordingOfAnAnimatedRegionCopiesItsFrames) {
  ColourWindow target(selection_.adjusted(-30, -30, 30, 30));
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', QSize(212, 44)));

  clickStart();
  // The region is live: the test's window changes colour through the cycle
  // and takes a click while the recording runs.
  int step = 0;
  QTimer animation;
  QObject::connect(&animation, &QTimer::timeout, [&] { target.setColour(kCycle[++step % 4]); });
  animation.start(150);
  ASSERT_TRUE(waitFor([&] { return step >= 1; }, 5000));
  ASSERT_TRUE(waitFor(
      [&] {
        const QRgb shown = screen().pixelAt(selection_.center()) & 0xffffff;
        return shown != kCycle[0] && std::count(std::begin(kCycle), std::end(kCycle), shown) == 1;
      },
      15000))
      << "the selection does not show the live window";
  screen().click(selection_.center());
  EXPECT_TRUE(waitFor([&] { return target.presses() >= 1; }, 15000)) << "the click did not reach the window below";

  // 3 s at 10 fps, then the toolbar offers the recording.
  ASSERT_TRUE(toolbarWindow().has_value() || waitFor([&] { return toolbarWindow().has_value(); }, 30000));
  animation.stop();
  keys().tap({keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('c')});  // Ctrl+C
  QByteArray gif;
  ASSERT_TRUE(waitFor([&] { return (gif = readClipboard(QStringLiteral("image/gif"))).startsWith("GIF89a"); }, 20000))
      << gif.left(32).toStdString();

  QSize size;
  int loopCount = -1;
  const std::vector<GifFrame> frames = decodeGif(gif, &size, &loopCount);
  EXPECT_EQ(size, selection_.size());
  EXPECT_EQ(loopCount, 0);
  ASSERT_EQ(frames.size(), 30u);
  int total = 0;
  std::set<QRgb> seen;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    total += frames[i].delay;
    EXPECT_EQ(frames[i].delay, 10);
    // Corners and centre: the window's colour, no chrome of the capture.
    const QImage& f = frames[i].image;
    const QRgb colour = f.pixel(f.width() / 2, f.height() / 2) & 0xffffff;
    EXPECT_EQ(std::count(std::begin(kCycle), std::end(kCycle), colour), 1) << std::hex << colour;
    for (QPoint p : {QPoint(0, 0), QPoint(f.width() - 1, 0), QPoint(0, f.height() - 1), QPoint(f.width() - 1, f.height() - 1)})
      EXPECT_EQ(f.pixel(p) & 0xffffff, colour);
    seen.insert(colour);
  }
  EXPECT_EQ(total, 300);
  EXPECT_GE(seen.size(), 3u) << "the frames do not follow the animation";
  // The clipboard also names the file.
  const QByteArray uris = readClipboard(QStringLiteral("text/uri-list"));
  EXPECT_TRUE(uris.contains("Vexmora_Clipboard_")) << uris.toStdString();
}

TEST_P(LiveCaptures, TimedCaptureFreezesWhatTheRegionShowedWhenTheCountdownEnded) {
  ColourWindow target(selection_.adjusted(-30, -30, 30, 30));
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('d', QSize(160, 44)));

  clickStart();
  // During the countdown the region is live and usable.
  target.setColour(kCycle[1]);
  ASSERT_TRUE(waitFor([&] { return (screen().pixelAt(selection_.center()) & 0xffffff) == kCycle[1]; }, 15000));
  screen().click(selection_.center());
  EXPECT_TRUE(waitFor([&] { return target.presses() >= 1; }, 15000));

  // After 2 s the screen freezes and the toolbar shows.
  ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000));
  target.setColour(kCycle[2]);
  // The frozen picture still shows the colour of the countdown's end.
  const QRect centre(selection_.center() - QPoint(10, 10), QSize(20, 20));
  EXPECT_TRUE(waitFor([&] { return fractionShown(centre, [](QPoint, QRgb c) { return (c & 0xffffff) == kCycle[1]; }) > 0.95; },
                      15000));
  keys().tap({keys().keycodeForKeysym(0xffe3), keys().keycodeForKeysym('c')});  // Ctrl+C
  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG"); }, 20000));
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  EXPECT_EQ(copied.size(), selection_.size());
  int green = 0;
  for (int y = 0; y < copied.height(); ++y)
    for (int x = 0; x < copied.width(); ++x)
      if ((copied.pixel(x, y) & 0xffffff) == kCycle[1]) ++green;
  EXPECT_EQ(green, copied.width() * copied.height());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LiveCaptures, kAllWindowManagers, windowManagerName);

}  // namespace
