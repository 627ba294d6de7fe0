#include "platform/x11/windows/pin_window_x11.h"

#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/x11/toolkit_x11.h"
#include "platform/x11/windows/primary_button_hold_x11.h"

namespace vex::platform {

using x11::internAtom;
using x11::rootWindow;
using x11::toolkitConnection;

namespace {

std::optional<QPoint> windowRootOrigin(QWindow* window) {
  xcb_connection_t* c = toolkitConnection();
  if (!c || !window) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_translate_coordinates_reply_t* reply =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, rootWindow(c), 0, 0), nullptr);
  if (!reply) return std::nullopt;
  // Qt's global coordinates are device-independent pixels.
  const double ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1;
  const QPoint origin(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
  std::free(reply);
  return origin;
}

// A compositing manager owns _NET_WM_CM_S0.
bool compositorRunning() {
  xcb_connection_t* c = toolkitConnection();
  if (!c) return false;
  const xcb_atom_t selection = internAtom(c, "_NET_WM_CM_S0");
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!reply) return false;
  const bool owned = reply->owner != XCB_NONE;
  std::free(reply);
  return owned;
}

// A window manager announces itself through _NET_SUPPORTING_WM_CHECK.
bool windowManagerRunning() {
  xcb_connection_t* c = toolkitConnection();
  return c && x11::windowManagerAnnounced(c);
}

bool setWindowPassesPointer(QWindow* window, bool passes) {
  xcb_connection_t* c = toolkitConnection();
  if (!c || !window || !window->handle()) return false;
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (passes) {
    // No rectangles: the window takes the pointer nowhere, the windows below
    // it get the clicks. A window manager's frame follows the client's input
    // region.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
  } else {
    // Back to the default region, which follows every later resize (a fixed
    // rectangle would leave an enlarged pin partly letting clicks through).
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
  }
  xcb_flush(c);
  return true;
}

// Asks the server for the keyboard at `time` and reads back where it went:
// the server ignores a time older than the keyboard's last move, so a press
// handled late, after the person gave the keyboard to another application,
// leaves it there.
bool focusAtTime(xcb_connection_t* c, xcb_window_t window, xcb_timestamp_t time) {
  const xcb_void_cookie_t set = xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, time);
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  // A window not viewable (yet) is an error, not a refusal: the focus read
  // back tells either way, the error stays out of the toolkit's log.
  std::free(xcb_request_check(c, set));
  const bool ours = reply && reply->focus == window;
  std::free(reply);
  return ours;
}

bool activateWindowForInput(QWindow* window, unsigned long inputTime) {
  xcb_connection_t* c = toolkitConnection();
  if (!c || !window || !window->handle() || inputTime == 0) return false;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const auto time = static_cast<xcb_timestamp_t>(inputTime);
  const xcb_atom_t activate = internAtom(c, "_NET_ACTIVE_WINDOW");
  const std::vector<xcb_atom_t> supported = x11::windowManagerAnnounced(c)
                                                ? x11::atomListProperty(c, rootWindow(c), internAtom(c, "_NET_SUPPORTED"))
                                                : std::vector<xcb_atom_t>{};
  if (activate == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), activate) == supported.end()) {
    // The server ignores a time older than the keyboard's last move.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, time);
    xcb_flush(c);
    return true;
  }
  // A manager may grant a late activation whatever its time. A client that
  // got a press may focus its own window at the press's time, and the server
  // judges that time. Only a window that holds the keyboard then (the server
  // took the time, or the manager focused it on the press itself) asks the
  // manager, whose active window and stacking follow. A refused one is the
  // answer: nothing later may take the keyboard back for this press.
  if (focusAtTime(c, id, time)) {
    // 1: from a normal application, at the input's time.
    x11::sendToWindowManager(c, id, activate, {1, time, 0, 0, 0});
    xcb_flush(c);
  }
  return true;
}

// False when no manager offers _NET_WM_MOVERESIZE in _NET_SUPPORTED.
bool startWindowManagerMove(QWindow* window, const QPointF& pressGlobal) {
  xcb_connection_t* c = toolkitConnection();
  if (!c || !window || !window->handle()) return false;
  const xcb_atom_t moveResize = internAtom(c, "_NET_WM_MOVERESIZE");
  const std::vector<xcb_atom_t> supported = x11::atomListProperty(c, rootWindow(c), internAtom(c, "_NET_SUPPORTED"));
  if (moveResize == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), moveResize) == supported.end())
    return false;
  // The press's place in root-window pixels (Qt's global coordinates are
  // device-independent pixels).
  const double ratio = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1;
  const auto x = static_cast<uint32_t>(std::max(0L, std::lround(pressGlobal.x() * ratio)));
  const auto y = static_cast<uint32_t>(std::max(0L, std::lround(pressGlobal.y() * ratio)));
  // The press's implicit grab would keep the pointer from the manager.
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  // 8: _NET_WM_MOVERESIZE_MOVE, by button 1, from a normal application.
  x11::sendToWindowManager(c, static_cast<xcb_window_t>(window->winId()), moveResize, {x, y, 8, 1, 1});
  xcb_flush(c);
  return true;
}

void cancelWindowManagerMove(QWindow* window) {
  xcb_connection_t* c = toolkitConnection();
  if (!c || !window || !window->handle()) return;
  // 11: _NET_WM_MOVERESIZE_CANCEL, from a normal application.
  x11::sendToWindowManager(c, static_cast<xcb_window_t>(window->winId()), internAtom(c, "_NET_WM_MOVERESIZE"),
                           {0, 0, 11, 0, 1});
  xcb_flush(c);
}

class X11PinWindowControl final : public PinWindowControl {
 public:
  bool compositorRunning() const override { return vex::platform::compositorRunning(); }
  bool windowManagerRunning() const override { return vex::platform::windowManagerRunning(); }
  std::optional<QPoint> windowOrigin(QWindow* window) const override { return windowRootOrigin(window); }
  bool setWindowPassesPointer(QWindow* window, bool passes) const override {
    return vex::platform::setWindowPassesPointer(window, passes);
  }
  bool activateWindowForInput(QWindow* window, unsigned long inputTime) const override {
    return vex::platform::activateWindowForInput(window, inputTime);
  }
  std::unique_ptr<PrimaryButtonHold> followPrimaryButtonHold(
      QWindow* window, const QPointF& pressGlobal,
      std::function<void(const PrimaryButtonRelease&)> released) const override {
    return followX11PrimaryButtonHold(window, pressGlobal, std::move(released));
  }
  bool startWindowManagerMove(QWindow* window, const QPointF& pressGlobal) const override {
    return vex::platform::startWindowManagerMove(window, pressGlobal);
  }
  void cancelWindowManagerMove(QWindow* window) const override { vex::platform::cancelWindowManagerMove(window); }
};

}  // namespace

PinWindowControl& x11PinWindowControl() {
  static X11PinWindowControl control;
  return control;
}

}  // namespace vex::platform
