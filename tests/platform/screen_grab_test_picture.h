#pragma once
// Known pictures on a test X server: override-redirect windows whose
// background the server itself paints (a pixmap or a solid colour), so that
// no client has to redraw them while a grab runs.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <vector>

namespace vex::test {

// The colour of pixel (x, y) of the test pattern, as 0x00RRGGBB.
inline uint32_t patternColor(int x, int y) {
  return (uint32_t((x * 7 + y * 3) & 0xff) << 16) | (uint32_t((x * 5 + 17) & 0xff) << 8) | uint32_t((y * 11 + 40) & 0xff);
}

class XPictureWindows {
 public:
  XPictureWindows() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~XPictureWindows() {
    if (c_) xcb_disconnect(c_);
  }
  bool connected() const { return c_ && !xcb_connection_has_error(c_) && screen_; }
  xcb_connection_t* connection() const { return c_; }
  int rootWidth() const { return screen_->width_in_pixels; }
  int rootHeight() const { return screen_->height_in_pixels; }

  // A window at (x, y) showing the pattern (pattern origin at the window's top-left).
  xcb_window_t showPattern(int x, int y, int w, int h) {
    xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, uint16_t(w), uint16_t(h));
    xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pixmap, 0, nullptr);
    // Row bands keep each request small.
    for (int top = 0; top < h; top += 32) {
      int rows = std::min(32, h - top);
      std::vector<uint32_t> data(size_t(w) * rows);
      for (int r = 0; r < rows; ++r)
        for (int col = 0; col < w; ++col) data[size_t(r) * w + col] = patternColor(col, top + r);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(w), uint16_t(rows), 0, int16_t(top), 0,
                    screen_->root_depth, uint32_t(data.size() * 4), reinterpret_cast<const uint8_t*>(data.data()));
    }
    xcb_free_gc(c_, gc);
    uint32_t values[] = {pixmap, 1};
    return createAndMap(x, y, w, h, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
  }

  // A window at (x, y) filled with one colour (0x00RRGGBB).
  xcb_window_t showSolid(int x, int y, int w, int h, uint32_t color) {
    uint32_t values[] = {color, 1};
    return createAndMap(x, y, w, h, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  }

  void destroy(xcb_window_t window) {
    xcb_destroy_window(c_, window);
    sync();
  }

  // What the screen shows at (x, y), as 0x00RRGGBB.
  uint32_t rootPixel(int x, int y) {
    const std::vector<uint32_t> pixels = rootPixels(x, y, 1, 1);
    return pixels.empty() ? 0 : pixels.front();
  }

  // What the screen shows in a rectangle, row by row, as 0x00RRGGBB.
  std::vector<uint32_t> rootPixels(int x, int y, int w, int h) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, int16_t(x), int16_t(y), uint16_t(w),
                          uint16_t(h), ~0u),
        nullptr);
    std::vector<uint32_t> pixels;
    if (reply && xcb_get_image_data_length(reply) >= w * h * 4) {
      pixels.resize(size_t(w) * size_t(h));
      std::memcpy(pixels.data(), xcb_get_image_data(reply), pixels.size() * 4);
      for (uint32_t& pixel : pixels) pixel &= 0xffffff;
    }
    std::free(reply);
    return pixels;
  }

  // The window draws itself anew in one colour (0x00RRGGBB), as a program
  // repaints its window: the server fills whatever part of it is visible.
  void repaintSolid(xcb_window_t window, uint32_t color) {
    xcb_change_window_attributes(c_, window, XCB_CW_BACK_PIXEL, &color);
    xcb_clear_area(c_, 0, window, 0, 0, 0, 0);
    sync();
  }

  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  xcb_window_t createAndMap(int x, int y, int w, int h, uint32_t mask, const uint32_t* values) {
    xcb_window_t window = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen_->root, int16_t(x), int16_t(y), uint16_t(w),
                      uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values);
    xcb_map_window(c_, window);
    sync();
    return window;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

}  // namespace vex::test
