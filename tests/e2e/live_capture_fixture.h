#pragma once
// What the live-capture end-to-end tests share: a plain window of the test
// that shows one colour at a time (below the capture window, counting the
// presses it gets), the GIF decoded with giflib as another program would, and
// the fixture that opens a live capture with its hot key, drags the region and
// finds the capture panel under it.

#include <gif_lib.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "e2e/vexmora_e2e.h"

namespace vex::test {

class ColourWindow {
 public:
  ColourWindow(const QRect& geometry, uint32_t rgb) {
    c_ = xcb_connect(nullptr, nullptr);
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {rgb, 1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, s->root, int16_t(geometry.x()), int16_t(geometry.y()),
                      uint16_t(geometry.width()), uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, window_);
    xcb_flush(c_);
  }
  ~ColourWindow() { xcb_disconnect(c_); }
  ColourWindow(const ColourWindow&) = delete;
  ColourWindow& operator=(const ColourWindow&) = delete;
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

struct DecodedGifFrame {
  QImage image;  // the canvas after the frame, RGB32
  int delay = 0;
};
struct DecodedGif {
  QSize size;
  int loopCount = -1;
  int frameCount = 0;
  std::vector<DecodedGifFrame> frames;  // only when kept
};

// The GIF file decoded by giflib: each frame composed on the canvas and shown
// to `visit` (frame index, canvas, delay); with `keepFrames` also kept.
inline std::optional<DecodedGif> decodeGifFile(
    const QString& path, bool keepFrames = true,
    const std::function<void(int, const QImage&, int)>& visit = {}) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
  if (!gif) return std::nullopt;
  std::optional<DecodedGif> out;
  if (DGifSlurp(gif) == GIF_OK) {
    out.emplace();
    out->size = QSize(gif->SWidth, gif->SHeight);
    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e)
        if (image.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
            QByteArray(reinterpret_cast<const char*>(image.ExtensionBlocks[e].Bytes), 11) == "NETSCAPE2.0")
          out->loopCount = image.ExtensionBlocks[e + 1].Bytes[1] | (image.ExtensionBlocks[e + 1].Bytes[2] << 8);
      GraphicsControlBlock gcb{};
      gcb.TransparentColor = NO_TRANSPARENT_COLOR;
      DGifSavedExtensionToGCB(gif, i, &gcb);
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      const GifImageDesc& d = image.ImageDesc;
      for (int y = 0; map && y < d.Height; ++y) {
        if (d.Top + y < 0 || d.Top + y >= canvas.height()) continue;
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(d.Top + y));
        for (int x = 0; x < d.Width; ++x) {
          if (d.Left + x < 0 || d.Left + x >= canvas.width()) continue;
          const int index = image.RasterBits[y * d.Width + x];
          if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
          const GifColorType c = map->Colors[index];
          line[d.Left + x] = qRgb(c.Red, c.Green, c.Blue);
        }
      }
      if (visit) visit(i, canvas, gcb.DelayTime);
      if (keepFrames) out->frames.push_back({canvas.copy(), gcb.DelayTime});
      ++out->frameCount;
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

inline std::optional<DecodedGif> decodeGifBytes(const QByteArray& bytes, bool keepFrames = true,
                                                const std::function<void(int, const QImage&, int)>& visit = {}) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/c.gif");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return std::nullopt;
  f.close();
  return decodeGifFile(path, keepFrames, visit);
}

class LiveCaptureE2e : public VexmoraE2eTest {
 protected:
  // The panel of a live capture: right-aligned under the selection, `size` as
  // designed, or wider where a text item needs more room (English titles).
  // At the resident's scale.
  std::optional<MappedWindow> panel(QSize size) {
    const int s = scale();
    return waitForResidentWindow(
        [&](const MappedWindow& w) {
          return w.geometry.height() == size.height() * s && isCapturePanel(w.geometry.size() / s, size);
        },
        20000);
  }
  int scale() const { return int(uiScale()); }

  // Opens the live capture of the hot key Super+Alt+`key` over the pattern,
  // drags `selection` and finds the panel of `panelSize` under it. With
  // `closeSettings` the first launch's settings window goes first.
  void openLiveCapture(uint32_t key, QSize panelSize, const QRect& selection, bool closeSettings = false) {
    selection_ = selection;
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    if (closeSettings) { ASSERT_NO_FATAL_FAILURE(closeSettingsWindow()); }
    screen().movePointer(selection_.x(), selection_.y());
    ASSERT_TRUE(tapHotKey(key, {0xffeb, 0xffe9}, [&] { return !captureWindows().empty(); }));  // Super+Alt
    // The window was opened over the picture: it shows a dimmed grab, never black.
    const QPoint probe(screenRect().width() - 40, screenRect().height() - 40);
    ASSERT_TRUE(
        waitFor([&] { return shownDimmed(screen().pixelAt(probe), patternColor(probe.x(), probe.y())); }, 15000));
    drag(selection_);
    const auto shown = panel(panelSize);
    ASSERT_TRUE(shown.has_value());
    panel_ = shown->geometry;
    // A person clicks its items once it shows: drawn over the desktop, which
    // it no longer lets through (mapped is not yet drawn).
    ASSERT_TRUE(waitFor(
        [&] {
          return fractionShown(panel_.adjusted(4, 4, -4, -4), [](QPoint p, QRgb c) {
                   const QRgb desktop = patternColor(p.x(), p.y());
                   return c != desktop && !shownDimmed(c, desktop);
                 }) > 0.8;
        },
        15000))
        << "the panel is not drawn";
    // Right-aligned with the selection, 10 pt below it.
    EXPECT_EQ(panel_.right(), selection_.right());
    EXPECT_EQ(panel_.top(), selection_.bottom() + 1 + 10 * scale());
  }

  // Items of the panel from the left: the GIF panel's are 84, 84 and 44 pt
  // wide, the timed panel's 116 and 44.
  QPoint panelPoint(int left, int width) const {
    return QPoint(panel_.left() + (left + width / 2) * scale(), panel_.center().y());
  }
  void clickPanel(QPoint at) {
    screen().movePointer(at.x() - 2, at.y());
    screen().click(at);
  }
  void clickStart() { clickPanel(QPoint(panel_.right() - 22 * scale(), panel_.center().y())); }

  QRect selection_;
  QRect panel_;
};

}  // namespace vex::test
