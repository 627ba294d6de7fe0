#include "e2e/scrolling_document_window.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace vex::test {

namespace {

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// An ordinary window of a fixed place and size, without decorations, so that
// a window manager leaves its inside where it was asked to stand.
void askToBeManagedInPlace(xcb_connection_t* c, xcb_window_t window, QRect geometry) {
  const char title[] = "document";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                      title);
  // WM_NORMAL_HINTS: user position and size, the least and largest size that size.
  uint32_t hints[18] = {};
  hints[0] = 1u | 2u | 16u | 32u;
  hints[1] = uint32_t(geometry.x());
  hints[2] = uint32_t(geometry.y());
  hints[3] = hints[5] = hints[7] = uint32_t(geometry.width());
  hints[4] = hints[6] = hints[8] = uint32_t(geometry.height());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      hints);
  // _MOTIF_WM_HINTS: decorations given, none.
  const uint32_t motif[5] = {2u, 0u, 0u, 0u, 0u};
  const xcb_atom_t motifAtom = atomNamed(c, "_MOTIF_WM_HINTS");
  if (motifAtom != XCB_ATOM_NONE)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motifAtom, motifAtom, 32, 5, motif);
}

}  // namespace

ScrollingDocumentWindow::ScrollingDocumentWindow(QRect geometry, int documentRows, int rowsPerNotch,
                                                 Stacking stacking)
    : ScrollingDocumentWindow(
          geometry, [document = HardDocument{documentRows}](int x, int row) { return document.pixel(x, row); },
          documentRows, rowsPerNotch, stacking) {}

ScrollingDocumentWindow::ScrollingDocumentWindow(QRect geometry, DocumentPixels pixels, int documentRows,
                                                 int rowsPerNotch, Stacking stacking)
    : geometry_(geometry), pixels_(std::move(pixels)), documentRows_(documentRows), rowsPerNotch_(rowsPerNotch) {
  left_ = geometry.x();
  top_edge_ = geometry.y();
  c_ = xcb_connect(nullptr, nullptr);
  if (!c_ || xcb_connection_has_error(c_)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  depth_ = screen->root_depth;
  window_ = xcb_generate_id(c_);
  const bool aboveAll = stacking == Stacking::AboveAll;
  const uint32_t values[] = {screen->black_pixel, aboveAll ? 1u : 0u,
                             XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(geometry.x()), int16_t(geometry.y()),
                    uint16_t(geometry.width()), uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  if (!aboveAll) askToBeManagedInPlace(c_, window_, geometry);
  gc_ = xcb_generate_id(c_);
  xcb_create_gc(c_, gc_, window_, 0, nullptr);
  pixmap_ = xcb_generate_id(c_);
  xcb_create_pixmap(c_, depth_, pixmap_, window_, uint16_t(geometry.width()), uint16_t(geometry.height()));
  xcb_map_window(c_, window_);
  xcb_flush(c_);
  thread_ = std::thread([this] { run(); });
}

ScrollingDocumentWindow::~ScrollingDocumentWindow() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (c_) xcb_disconnect(c_);
}

void ScrollingDocumentWindow::draw() {
  const int w = geometry_.width(), h = geometry_.height(), top = top_;
  // Strips small enough for a request without BIG-REQUESTS.
  const int stripRows = std::max(1, 60000 / w);
  std::vector<uint32_t> pixels;
  for (int y0 = 0; y0 < h; y0 += stripRows) {
    const int rows = std::min(stripRows, h - y0);
    pixels.resize(size_t(w * rows));
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y * w + x)] = pixels_(x, top + y0 + y);
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, uint16_t(w), uint16_t(rows), 0, int16_t(y0), 0, depth_,
                  uint32_t(pixels.size() * 4), reinterpret_cast<const uint8_t*>(pixels.data()));
  }
  // One copy: the whole new view reaches the screen at once. The round trip
  // returns once the server has drawn it.
  xcb_copy_area(c_, pixmap_, window_, gc_, 0, 0, 0, 0, uint16_t(w), uint16_t(h));
  // Where the screen shows it, read before it counts as shown.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  if (xcb_translate_coordinates_reply_t* at =
          xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window_, root, 0, 0), nullptr)) {
    left_ = at->dst_x;
    top_edge_ = at->dst_y;
    std::free(at);
  }
}

void ScrollingDocumentWindow::run() {
  pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
  while (!stop_) {
    // Every notch that has arrived moves the view before it is drawn again,
    // as a toolkit gathers the input of a turn of its loop into one repaint.
    bool redraw = false, scrolled = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      switch (e->response_type & 0x7f) {
        case XCB_EXPOSE:
          redraw = true;
          break;
        case XCB_BUTTON_PRESS: {
          const auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
          const int step = b->detail == 5 ? rowsPerNotch_ : b->detail == 4 ? -rowsPerNotch_ : 0;
          if (step) {
            top_ = std::clamp(top_ + step, 0, maximumOffset());
            redraw = scrolled = true;
          }
          break;
        }
        default: break;
      }
      std::free(e);
    }
    if (redraw) {
      if (const int paint = paintMilliseconds_.load(); paint > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(paint));
      if (const int paint = scrollPaintMilliseconds_.load(); paint > 0 && scrolled)
        std::this_thread::sleep_for(std::chrono::milliseconds(paint));
      draw();
      // Told only now: the view of this row is on the screen.
      offset_ = top_;
      shown_ = true;
      const int busyRow = busyAtRow_.load();
      if (busyRow >= 0 && offset_.load() >= busyRow) {
        busyAtRow_ = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMilliseconds_.load()));
      }
    }
    if (xcb_connection_has_error(c_)) return;
    // Wakes for events, and now and then to see whether the test is done.
    poll(&fd, 1, 50);
  }
}

}  // namespace vex::test
