/*
 * Tints a window by having the X server paint a translucent color over its pixels through the
 * RENDER extension. For a toolkit window the path runs from its visual, through the cached table
 * of picture formats, to blendColorOverX11Window, and ends with a flush. A caller with its own
 * connection can get the format from renderFormatForVisual, pass it in and flush when it is ready.
 */
#include "platform/x11/grab/server_side_blend_x11.h"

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

void readVisualFormats(xcb_connection_t* c, VisualFormats& into) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_render_id);
  if (!ext || !ext->present) return;
  xcb_render_query_pict_formats_reply_t* reply =
      xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
  if (!reply) return;
  for (auto s = xcb_render_query_pict_formats_screens_iterator(reply); s.rem; xcb_render_pictscreen_next(&s))
    for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
      for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
        into.formats[v.data->visual] = v.data->format;
  std::free(reply);
  into.available = true;
}

// Holds one connection's table at a time. The connection is noted before the read, so a server
// without RENDER is remembered too and not asked again; another connection replaces the table that
// earlier references point to.
const VisualFormats& visualFormats(xcb_connection_t* c) {
  static VisualFormats cached;
  if (cached.connection == c) return cached;
  cached = VisualFormats{};
  cached.connection = c;
  readVisualFormats(c, cached);
  return cached;
}

uint16_t premultiplied16(double channel, double alpha) {
  return uint16_t(std::clamp(channel * alpha, 0.0, 1.0) * 0xffff + 0.5);
}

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
  // The toolkit's size is in logical units: 800x600 at a ratio of 1.5 covers 1200x900 pixels.
  blendColorOverX11Window(c, id, format->second, window->size() * window->devicePixelRatio(), color);
  xcb_flush(c);
  return true;
}

bool finishToolkitRequests() {
  if (!qGuiApp) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  // The server handles one connection's requests in order, so once this answer is in, the requests
  // sent before it have been handled. Its content does not matter.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return true;
}

class X11ServerSideBlend final : public ServerSideBlend {
 public:
  bool blendColorOverWindow(QWindow* window, const QColor& color) const override {
    return blendColorOverWindowOnServer(window, color);
  }
  // Unqualified, the name would find this method and call it without end.
  bool finishToolkitRequests() const override { return vex::platform::finishToolkitRequests(); }
};

}  // namespace

ServerSideBlend& x11ServerSideBlend() {
  static X11ServerSideBlend blend;
  return blend;
}

uint32_t renderFormatForVisual(xcb_connection_t* c, uint32_t visual) {
  // A table of its own leaves the cache alone, which another connection would otherwise replace.
  VisualFormats formats;
  readVisualFormats(c, formats);
  const auto format = formats.formats.find(visual);
  return formats.available && format != formats.formats.end() ? format->second : 0;
}

void blendColorOverX11Window(xcb_connection_t* c, uint32_t window, uint32_t format, QSize size, const QColor& color) {
  const xcb_render_picture_t picture = xcb_generate_id(c);
  xcb_render_create_picture(c, picture, window, format, 0, nullptr);
  const double a = color.alphaF();
  const xcb_render_color_t fill{premultiplied16(color.redF(), a), premultiplied16(color.greenF(), a),
                                premultiplied16(color.blueF(), a), uint16_t(a * 0xffff + 0.5)};
  // Rectangle sides are 16 bits wide: without the cap a width of 65536 would wrap to 0.
  const xcb_rectangle_t whole{0, 0, uint16_t(std::min(size.width(), 65535)), uint16_t(std::min(size.height(), 65535))};
  xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, picture, fill, 1, &whole);
  xcb_render_free_picture(c, picture);
}

}  // namespace vex::platform
