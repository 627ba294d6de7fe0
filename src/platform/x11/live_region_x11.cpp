// Shapes go through the toolkit's own connection, so they reach the server in
// order with the toolkit's map and configure requests of the same window.
#include "platform/x11/live_region_x11.h"

#include <QWindow>

#include <QGuiApplication>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace vex::platform {

namespace {

// Null without an application object, on a platform other than X11, after a connection error or
// without the shape extension; the shaping methods turn that into false. The extension reply
// belongs to the connection and is not freed.
xcb_connection_t* toolkitConnection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return nullptr;
  xcb_connection_t* c = x11->connection();
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shape_id);
  return ext && ext->present ? c : nullptr;
}

// The protocol's fields are 16 bits wide: positions must lie within -32768 to 32767 and sizes
// within 0 to 65535.
std::vector<xcb_rectangle_t> toXcb(const std::vector<WindowPixelRect>& rects) {
  std::vector<xcb_rectangle_t> out;
  out.reserve(rects.size());
  for (const WindowPixelRect& r : rects)
    out.push_back({int16_t(r.x), int16_t(r.y), uint16_t(r.width), uint16_t(r.height)});
  return out;
}

// The server handles one client's requests in order, so a reply to this harmless query proves that
// the shape requests before it were processed. The answer itself is not used.
void syncWith(xcb_connection_t* c) {
  // A round trip: the shape is in force before anyone grabs or clicks.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Blocks for the reply and copies the rectangles out, because they lie inside the reply's memory.
// An empty result can mean a failed request as well as an empty shape.
std::vector<WindowPixelRect> readRectangles(xcb_connection_t* c, xcb_window_t w, xcb_shape_kind_t kind) {
  std::vector<WindowPixelRect> out;
  auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, kind), nullptr);
  if (!reply) return out;
  const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
  const int n = xcb_shape_get_rectangles_rectangles_length(reply);
  for (int i = 0; i < n; ++i) out.push_back({r[i].x, r[i].y, r[i].width, r[i].height});
  free(reply);
  return out;
}

// winId() creates the native window if there is none yet. A null window becomes XCB_NONE, which
// callers test for.
xcb_window_t xWindowOf(QWindow* window) { return window ? static_cast<xcb_window_t>(window->winId()) : XCB_NONE; }

class X11WindowShaping final : public WindowShaping {
 public:
  bool cutLiveRegionOutOfWindow(QWindow* shaped, int windowWidth, int windowHeight, WindowPixelRect hole) override;
  bool restoreWindowShapes(QWindow* shaped) override;
  bool subtractFromWindowBounding(QWindow* shaped, WindowPixelRect hole) override;
  bool setWindowBounding(QWindow* shaped, const std::vector<WindowPixelRect>& rectangles) override;
  bool queryWindowShapes(QWindow* shaped, WindowShapes* shapes) override;
};

}  // namespace

WindowShaping& x11WindowShaping() {
  static X11WindowShaping shaping;
  return shaping;
}

bool X11WindowShaping::cutLiveRegionOutOfWindow(QWindow* shaped, int windowWidth, int windowHeight, WindowPixelRect hole) {
  xcb_connection_t* c = toolkitConnection();
  if (!c || !shaped) return false;
  const auto window = static_cast<xcb_window_t>(shaped->winId());
  const auto rects = toXcb(rectanglesAroundHole(windowWidth, windowHeight, hole));
  // Both kinds are set, so the hole neither shows the window nor takes its clicks. The banded
  // ordering is a promise to the server: rectangles sorted by y, then x, with equal heights within
  // a band. For a 100x80 window and a 30x40 hole at 20,10 that is 100x10 at 0,0, then 20x40 at
  // 0,10 and 50x40 at 50,10, then 100x30 at 0,50.
  for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         uint32_t(rects.size()), rects.data());
  syncWith(c);
  return true;
}

bool X11WindowShaping::restoreWindowShapes(QWindow* shaped) {
  xcb_connection_t* c = toolkitConnection();
  if (!c || !shaped) return false;
  const auto window = static_cast<xcb_window_t>(shaped->winId());
  // Setting a mask of XCB_NONE removes the shape, so the window is its full rectangle again and
  // stays so when resized.
  for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, window, 0, 0, XCB_NONE);
  syncWith(c);
  return true;
}

bool X11WindowShaping::subtractFromWindowBounding(QWindow* shaped, WindowPixelRect hole) {
  xcb_connection_t* c = toolkitConnection();
  const xcb_window_t window = xWindowOf(shaped);
  if (!c || !window) return false;
  // Nothing to cut counts as success, but only after the connection and window have been checked.
  if (hole.isEmpty()) return true;
  const auto rects = toXcb({hole});
  // Subtracting works on the shape in force, so holes from successive calls add up until the
  // bounding shape is set or restored.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SUBTRACT, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                       window, 0, 0, uint32_t(rects.size()), rects.data());
  syncWith(c);
  return true;
}

bool X11WindowShaping::setWindowBounding(QWindow* shaped, const std::vector<WindowPixelRect>& rectangles) {
  xcb_connection_t* c = toolkitConnection();
  const xcb_window_t window = xWindowOf(shaped);
  if (!c || !window) return false;
  // Setting zero rectangles would leave the window with no visible area at all, so an empty list
  // removes the shape instead.
  if (rectangles.empty()) {
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
  } else {
    // The caller's rectangles may come in any order, hence the unsorted ordering here.
    const auto rects = toXcb(rectangles);
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         uint32_t(rects.size()), rects.data());
  }
  syncWith(c);
  return true;
}

bool X11WindowShaping::queryWindowShapes(QWindow* shaped, WindowShapes* shapes) {
  xcb_connection_t* c = toolkitConnection();
  const xcb_window_t window = xWindowOf(shaped);
  if (!c || !window || !shapes) return false;
  // These queries travel on the connection that sets the shapes, so they see earlier changes made
  // here. On a false return `shapes` is left untouched.
  shapes->bounding = readRectangles(c, window, XCB_SHAPE_SK_BOUNDING);
  shapes->input = readRectangles(c, window, XCB_SHAPE_SK_INPUT);
  return true;
}

}  // namespace vex::platform
