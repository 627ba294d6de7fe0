/*
 * Paints a translucent colour over a native X11 window with one RENDER fill on Qt's own xcb
 * connection. The window's visual is looked up in a cached table of picture formats; a temporary
 * picture is then made on the window, filled, freed and flushed. Each check that can fail comes
 * before the first drawing request, so a false result means nothing was drawn.
 */
#include "platform/server_side_blend.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <mutex>

namespace vex::platform {
namespace {

// The RENDER picture format of each visual, read once per connection.
struct VisualFormats {
  xcb_connection_t* connection = nullptr;
  bool available = false;
  std::map<xcb_visualid_t, xcb_render_pictformat_t> formats;
};

// Keeps the table of one connection at a time; another pointer resets it and queries again. A
// failed query is remembered too, with `available` left false, so it is not repeated for that
// connection. The static table has no lock, so calls must not overlap.
const VisualFormats& visualFormats(xcb_connection_t* c) {
  static VisualFormats cached;
  if (cached.connection == c) return cached;
  cached = VisualFormats{};
  cached.connection = c;
  // This reply belongs to xcb's own cache and must not be freed, unlike the formats reply below.
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_render_id);
  if (!ext || !ext->present) return cached;
  xcb_render_query_pict_formats_reply_t* reply =
      xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
  if (!reply) return cached;
  for (auto s = xcb_render_query_pict_formats_screens_iterator(reply); s.rem; xcb_render_pictscreen_next(&s))
    for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
      for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
        cached.formats[v.data->visual] = v.data->format;
  std::free(reply);
  cached.available = true;
  return cached;
}

// RENDER takes premultiplied 16-bit channels: channel 1.0 at alpha 0.5 gives 32767.5 + 0.5, so
// 32768.
uint16_t premultiplied16(double channel, double alpha) {
  return uint16_t(std::clamp(channel * alpha, 0.0, 1.0) * 0xffff + 0.5);
}

}  // namespace

bool blendColorOverWindowOnServer(QWindow* window, const QColor& color) {
  if (!window || !qGuiApp || window->winId() == 0) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  const auto id = xcb_window_t(window->winId());
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  if (!attributes) return false;
  const xcb_visualid_t visual = attributes->visual;
  std::free(attributes);
  const VisualFormats& formats = visualFormats(c);
  const auto format = formats.formats.find(visual);
  if (!formats.available || format == formats.formats.end()) return false;

  const xcb_render_picture_t picture = xcb_generate_id(c);
  xcb_render_create_picture(c, picture, id, format->second, 0, nullptr);
  const double a = color.alphaF();
  const xcb_render_color_t fill{premultiplied16(color.redF(), a), premultiplied16(color.greenF(), a),
                                premultiplied16(color.blueF(), a), uint16_t(a * 0xffff + 0.5)};
  // Qt sizes are device-independent but the rectangle is in pixels: 1920 x 1080 at ratio 2 fills
  // 3840 x 2160.
  const QSize size = window->size() * window->devicePixelRatio();
  const xcb_rectangle_t whole{0, 0, uint16_t(std::min(size.width(), 65535)), uint16_t(std::min(size.height(), 65535))};
  xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, picture, fill, 1, &whole);
  xcb_render_free_picture(c, picture);
  // xcb buffers requests, so without the flush the fill could wait unsent. True means the requests
  // were sent; their errors are not checked.
  xcb_flush(c);
  return true;
}

}  // namespace vex::platform
